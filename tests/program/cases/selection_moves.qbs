-- Moving controls with the pointer tool as a person does: a press selects, a drag
-- moves every selected control together with the first one on the grid, a drag
-- with the copying modifier moves copies, and undo puts a move back.
on startUp
  create button "a"
  set the rect of button "a" to 20,20,80,40
  create button "b"
  set the rect of button "b" to 20,60,80,80
  choose pointer tool
  put "-- a press selects the control under it"
  click at 30,30
  put the selected of button "a" && the selected of button "b"
  put "-- shift adds; the drag moves both, snapped to the grid of 4"
  click at 30,70 with shiftKey
  put the selected of button "a" && the selected of button "b"
  drag from 30,30 to 41,37
  put the rect of button "a" && "/" && the rect of button "b"
  put "-- undo puts them back"
  undo
  put the rect of button "a" && "/" && the rect of button "b"
  put "-- without the grid the move is exact"
  set the grid to false
  drag from 30,30 to 31,33
  put the rect of button "a" && "/" && the rect of button "b"
  put "-- a shift-press on a selected control takes it out"
  click at 31,73 with shiftKey
  put the selected of button "a" && the selected of button "b"
  put "-- control held alone moves copies and leaves the originals"
  drag from 31,33 to 51,53 with controlKey
  put the number of buttons
  put the rect of button "a" && "/" && the rect of button 3
  put the selected of button "a" && the selected of button 3
end startUp
