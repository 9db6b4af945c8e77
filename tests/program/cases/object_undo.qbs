-- Deleting selected controls and undoing: each comes back at its former layer,
-- a second undo deletes them again, and every record sent "undoChanged".
on startUp
  create button "one"
  create button "two"
  create button "three"
  put the layer of button "one" && the layer of button "two" && the layer of button "three"
  select button "three" and button "one"
  delete
  put "left:" && the number of buttons
  undo
  put "back:" && the number of buttons && the layer of button "one" && the layer of button "three"
  undo
  put "again:" && the number of buttons
  undo
  put "back again:" && the number of buttons && the short name of button 1 && the short name of button 3
end startUp
on undoChanged
  put "undoChanged" && the short name of the target
end undoChanged
on deleteButton
  put "deleteButton" && the short name of the target
end deleteButton
