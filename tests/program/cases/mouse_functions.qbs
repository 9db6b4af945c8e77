-- The functions of the pointer, read by the handlers of clicks at known places: where
-- it is in the default stack's window, the stack and control under it, the text of
-- the field under it, and the buttons held.
on startUp
  create field "f"
  set the rect of field "f" to 10,10,300,110
  set the lockText of field "f" to true
  put "alpha beta gamma" & return & "second line here" into field "f"
  create button "b"
  set the rect of button "b" to 10,150,110,180
  wait 0 with messages
  click at 60,38
  click button 3 at 40,160
  click at 200,200
  put "after the clicks:" && the mouse && the mouseStack && the mouseControl & "|" & the mouseText & "|"
end startUp

on mouseDown pButton
  put "down" && pButton & ":" && the mouse & "," & mouse(1) & "," & mouse(3)
end mouseDown

on mouseUp pButton
  put "up" && pButton & ":" && the mouseLoc & "|" & the mouseH & "," & the mouseV & "|" & the mouseStack & "|" & \
      the mouseControl & "|" & the mouseChar & "|" & the mouseText & "|" & the mouseLine & "|" & \
      the mouseChunk & "|" & the mouseCharChunk & "|" & the mouse
end mouseUp
