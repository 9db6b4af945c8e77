-- A card of fields, buttons and an image in a window of its own. The layout (the
-- card's rectangle on the screen, then each control's name and rectangle) goes to
-- $QBSHOT/layout.txt and the card's own picture to $QBSHOT/card.png; then "ready".
-- With $QBSHOTSTAY set the window stays: keys, clicks and menu choices made in it are
-- written to $QBSHOT/events.txt, one a line, and a typed "Q" ends the program, as does
-- a minute without one.
on startUp
  put $QBSHOT into tDir
  -- The caret stays as the engine's picture shows it until the screenshot is taken.
  set the blinkRate to 60000
  -- Only the card's window shows.
  hide this stack
  create stack "Card"
  set the rect of stack "Card" to "100,80,420,280"
  set the defaultStack to "Card"
  create field "Name"
  set the rect of field "Name" to "20,20,200,44"
  put "Hello" into field "Name"
  create field "Notes"
  set the rect of field "Notes" to "20,60,200,140"
  put "One" & cr & "Two" & cr & "Three" into field "Notes"
  create button "OK"
  set the rect of button "OK" to "220,20,300,44"
  create button "Colour"
  set the style of button "Colour" to "menu"
  set the menuMode of button "Colour" to "pulldown"
  set the text of button "Colour" to "Red" & cr & "Green" & cr & "Blue"
  set the rect of button "Colour" to "220,60,300,84"
  put swatch(80, 40) into url ("binfile:" & tDir & "/swatch.ppm")
  import paint from file tDir & "/swatch.ppm"
  set the name of last image to "Swatch"
  set the rect of image "Swatch" to "220,100,300,140"
  create stack "Shots"
  hide stack "Shots"
  -- The handlers below hear the card's messages.
  insert the script of me into back
  go stack "Card"
  set the defaultStack to "Card"
  put the rect of stack "Card" into tLayout
  repeat with i = 1 to the number of controls
    put cr & the short name of control i & ":" & the rect of control i after tLayout
  end repeat
  put tLayout into url ("file:" & tDir & "/layout.txt")
  -- The card as the engine drew it, taken from its own screen.
  set the defaultStack to "Shots"
  import snapshot from rect the rect of stack "Card"
  export last image to file tDir & "/card.png" as png
  set the defaultStack to "Card"
  put "ready" into url ("file:" & tDir & "/ready.txt")
  -- Without $QBSHOTSTAY the picture is all that was asked for.
  if $QBSHOTSTAY is empty then quit
  send "timeUp" to stack "Card" in 60 seconds
end startUp

on keyDown pKey
  logEvent "keyDown" && pKey
  if charToNum(pKey) is 81 then quit
  pass keyDown
end keyDown

on mouseUp pButton
  logEvent "mouseUp" && the short name of the target && pButton
end mouseUp

on menuPick pItem
  logEvent "menuPick" && pItem
end menuPick

on timeUp
  quit
end timeUp

on logEvent pText
  put $QBSHOT & "/events.txt" into tFile
  open file tFile for append
  write pText & cr to file tFile
  close file tFile
end logEvent

-- A picture file (PPM) of stripes of red, green and blue, a pixel high each in turn.
function swatch pWidth, pHeight
  put "P6" & numToChar(10) & pWidth && pHeight & numToChar(10) & "255" & numToChar(10) into tData
  repeat with y = 1 to pHeight
    put numToChar(0) & numToChar(0) & numToChar(0) into tPixel
    put numToChar(255) into char 1 + y mod 3 of tPixel
    repeat pWidth
      put tPixel after tData
    end repeat
  end repeat
  return tData
end swatch
