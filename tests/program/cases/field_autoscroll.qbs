-- A drag that selects text and leaves the field scrolls it: at once to the point
-- where the pointer left, and on while the pointer stays outside (a slow drag
-- gives the scroll timer its turns, up to the end of the text).
on startUp
  repeat for each item tName in "quick,slow"
    create field tName
    set the style of field tName to "scrolling"
    repeat with i = 1 to 30
      put "line" && i & return after field tName
    end repeat
  end repeat
  set the rect of field "quick" to 10,10,200,80
  set the rect of field "slow" to 250,10,440,80
  drag from 20,20 to 20,150
  put "quick drag:" && the vScroll of field "quick" && "-" && the selectedLine
  set the dragSpeed to 100
  drag from 260,20 to 260,150
  put "slow drag:" && the vScroll of field "slow" && "-" && the selectedLine
end startUp
