-- Marking the script's card, finding text where no field holds any, and sorting its
-- one card.
on startUp
  mark this card
  put "marked:" && the mark of this card
  unmark all cards
  put "unmarked:" && the mark of this card
  mark cards where the number of this card is 1
  put "where:" && the mark of this card
  unmark card 1
  put "card 1:" && the mark of this card
  mark all cards
  put "all:" && the mark of this card
  find "anything"
  put "find:" && the result
  find empty
  put "find empty:" && the result
  sort cards descending by the number of this card
  put "sorted:" && the number of cards
  try
    mark this stack
  catch e
    put "not a card:" && item 1 of line 1 of e
  end try
end startUp
