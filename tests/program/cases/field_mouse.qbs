-- The mouse in fields and on the card as a person uses it: clicks and drags that
-- select, drag and drop of selected text, Shift-clicks over list lines, links in
-- locked fields, the middle button typing the primary selection, presses on the
-- bare card and tabbing where no control takes the focus.
on startUp
  global gLinkTaken, gKeys
  set the typingRate to 0
  create field "f"
  set the rect of field "f" to 10,10,300,110
  put "-- clicks: an unlocked field sends nothing, a locked one its messages"
  put "abcdefghij" into field "f"
  click at 36,20
  type "|"
  put field "f"
  set the lockText of field "f" to true
  click at 36,20
  drag from 36,20 to 200,240
  set the lockText of field "f" to false
  put "-- a drag selects what it passes over"
  put "abcdefghij" into field "f"
  drag from 20,20 to 44,20
  type "X"
  put field "f"
  put "-- drag and drop moves, with Control copies"
  put "abc def" into field "f"
  select char 1 to 3 of field "f"
  drag from 28,20 to 80,20
  put field "f"
  put "abc def" into field "f"
  select char 1 to 3 of field "f"
  drag from 28,20 to 80,20 with controlKey
  put field "f"
  type "Y"
  put "typed over the dropped text:" && field "f"
  put "-- list lines"
  put "one" & return & "two" & return & "three" & return & "four" into field "f"
  set the listBehavior of field "f" to true
  set the multipleHilites of field "f" to true
  click at 30,20
  click at 30,56 with shiftKey
  put "shift-click:" && the hilitedLines of field "f"
  set the toggleHilites of field "f" to true
  click at 30,38
  put "toggled off:" && the hilitedLines of field "f"
  click at 30,38
  put "toggled on:" && the hilitedLines of field "f"
  set the listBehavior of field "f" to false
  put "-- a link in a locked field"
  put "see the docs here" into field "f"
  set the textStyle of word 3 of field "f" to "link"
  set the lockText of field "f" to true
  click at 80,20
  put "handled" into gLinkTaken
  click at 80,20
  put empty into gLinkTaken
  set the lockText of field "f" to false
  put "-- the middle button types the primary selection"
  create field "g"
  set the rect of field "g" to 10,120,300,220
  set the script of field "g" to "on keyDown k" & return & "global gKeys" & return & "add 1 to gKeys" & return & "pass keyDown" & return & "end keyDown"
  put 0 into gKeys
  put "abcdefghijklmnopqrstuvwxyz01234" into field "f"
  drag from 18,20 to 295,20
  click button 2 at 30,140
  put "31 typed:" && the length of field "g" && "keys" && gKeys
  put empty into field "g"
  put 0 into gKeys
  put "abcdefghijklmnopqrstuvwxyz012345" into field "f"
  drag from 18,20 to 295,20
  click button 2 at 30,140
  put "32 typed:" && the length of field "g" && "keys" && gKeys
  put "-- the bare card"
  click button 3 at 200,240
  click at 200,240
  set the traversalOn of field "f" to false
  set the traversalOn of field "g" to false
  type tab
  type tab with shiftKey
end startUp

on mouseDown b
  put "mouseDown" && b && word 1 of the name of the target
end mouseDown

on mouseUp b
  put "mouseUp" && b && word 1 of the name of the target
end mouseUp

on mouseRelease b
  put "mouseRelease" && b && word 1 of the name of the target
end mouseRelease

on linkClicked t
  global gLinkTaken
  put "linkClicked" && t
  if gLinkTaken is empty then pass linkClicked
end linkClicked

on focusIn
  put "focusIn" && word 1 of the name of the target
end focusIn
