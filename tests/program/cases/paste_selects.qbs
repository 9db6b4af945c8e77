-- Under the pointer tool the controls a paste brings back are the selection, every
-- one of them.
on startUp
  create button "A"
  create button "B"
  set the rect of button "B" to 100,100,160,130
  choose pointer tool
  select button "A" and button "B"
  cut
  put "after cut:" && the number of buttons
  paste
  put "after paste:" && the number of buttons
  repeat for each line tObject in the selectedObjects
    put "selected:" && the short name of tObject
  end repeat
end startUp
