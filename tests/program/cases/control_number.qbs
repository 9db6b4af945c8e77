-- The number of a control: its place among the controls of its type on its card,
-- counted apart for the card and the background with hcAddressing.
on startUp
  create field "a"
  create button "b"
  create field "c"
  put the number of field "a" && the number of field "c" && the number of button "b"
  group field "a"
  set the backgroundBehavior of group 1 to true
  set the hcAddressing of this stack to true
  put the number of card field "c" && the number of bkgnd field "a"
end startUp
