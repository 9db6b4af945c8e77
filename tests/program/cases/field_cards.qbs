-- A background field keeps a styled text per card through cut and paste of its
-- cards, and through a card pasted into another stack.
on startUp
  create field "bg"
  group field "bg"
  set the name of last group to "back"
  set the backgroundBehavior of group "back" to true
  new card
  put the number of cards && the number of fields
  put "text of two" into field "bg"
  set the textStyle of word 3 of field "bg" to "bold"
  go card 1
  put "text of one" into field "bg"
  go card 2
  put "before cut:" && field "bg" && the number of cards
  cut this card
  put "after cut:" && the number of cards && field "bg"
  paste
  put "after paste:" && the number of cards && the htmlText of field "bg"
  go card 1
  put "card 1:" && field "bg"
  create stack "Other"
  set the defaultStack to the short name of me
  go card 2 of stack (the short name of me)
  copy this card
  go stack "Other"
  paste
  put "in other:" && the number of cards && the htmlText of field "bg"
end startUp
