-- A pulldown menu taller than the screen is cut to end above the screen's bottom,
-- and a press over its bottom zone scrolls it by one item: the same place then
-- picks the next item.
on startUp
  set the dragSpeed to 0
  set the rect of this stack to 0,0,400,760
  create button "Tall"
  set the style of button "Tall" to "menu"
  set the menuMode of button "Tall" to "pulldown"
  set the rect of button "Tall" to 10,0,90,20
  repeat with i = 1 to 60
    put "item" && i & return after tMenu
  end repeat
  set the text of button "Tall" to tMenu
  click at 50,10
  drag from 50,300 to 50,300
  click at 50,10
  drag from 50,750 to 50,300
  -- Released over the zone: no item is picked.
  click at 50,10
  drag from 50,300 to 50,750
end startUp

on menuPick p
  put "picked" && p
end menuPick

on mouseRelease
  put "released"
end mouseRelease
