-- Grouping what is selected: the controls of one owner become one group in it, which
-- is then selected alone; controls of different owners are left as they are.
on startUp
  create button "a"
  set the rect of button "a" to 20,20,80,40
  create button "b"
  set the rect of button "b" to 20,60,80,80
  create button "c"
  set the rect of button "c" to 20,100,80,120
  choose pointer tool
  select button "a" and button "b"
  group
  put "result:" && the result
  put the number of groups && the number of buttons of group 1
  put the selected of group 1 && the selected of button "a"
  put "-- a button of the group and one of the card"
  select button "a" and button "c"
  group
  put "result:" && the result
  put the number of groups && the number of buttons of group 1
  announceChanges
end startUp

-- Every change of the selection is announced to the object it touched.
on selectedObjectChanged
  global gAnnounce
  if gAnnounce then put "changed:" && the short name of the target
end selectedObjectChanged

on announceChanges
  global gAnnounce
  put true into gAnnounce
  put "-- selecting, adding, taking out and clearing"
  select button "c"
  select button "c" and group 1
  select empty
  put "-- a card selected, then a control: the control replaces the card"
  select this card
  select button "c"
  put the selected of this card && the selected of button "c"
end announceChanges
