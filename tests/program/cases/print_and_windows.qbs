-- The print settings and the page model's properties, print without a printer, and
-- the window modes and the default stack.
on startUp
  put the printMargins && the printGutters && the printPaperSize
  set the printRotated to true
  set the printRotated to true
  put "rotated:" && the printPaperSize && the printRotated
  set the printMargins to "10,20,30,40"
  set the printGutters to "5,6"
  set the printScale to 0.5
  put the printMargins && the printGutters && the printScale
  repeat for each line s in "printMargins 1,2" & cr & "printGutters x" & cr & "printRotated maybe" & cr & "printScale -1"
    try
      do "set the" && word 1 of s && "to" && quote & word 2 of s & quote
    catch e
      put word 1 of s & ":" && item 1 of e
    end try
  end repeat
  set the printCommand to "lpr"
  put "command:" && the printCommand & "."
  reset printing
  put "reset:" && the printMargins && the printGutters && the printPaperSize && the printRotated && the printScale
  put "text:" && the printTextSize && the printTextHeight

  print this card
  put "print:" && the result
  print 2 cards
  put "print 2:" && the result
  print break
  put "break:" && the result
  open printing
  put "open printing:" && the result
  open printing with dialog
  put "with dialog:" && the result
  close printing
  put "close printing:" && the result & "."
  try
    print all cards of templateStack
  catch e
    put "not open:" && item 1 of e
  end try
  try
    print this card from "1,1" to "x"
  catch e
    put "not a point:" && item 1 of e
  end try

  create stack "Prefs"
  put "after create:" && the short name of the defaultStack
  modeless stack "Prefs"
  put "modeless:" && the short name of the defaultStack && the mode of stack "Prefs"
  toplevel stack "Prefs"
  put "toplevel:" && the short name of the defaultStack && the mode of stack "Prefs"
  palette "nowhere"
  put "missing:" && the result
  -- A modal stack runs until it closes and leaves the default stack as it was.
  create stack "M"
  set the script of stack "M" to "on openCard" & cr & "put the mode of this stack" & cr & \
      "close this stack" & cr & "end openCard"
  modal stack "M"
  put "modal:" && the short name of the defaultStack && the mode of stack "M"
end startUp
