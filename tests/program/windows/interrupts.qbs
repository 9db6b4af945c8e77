-- Keys typed while a handler waits, and the abort key while interrupts are not
-- allowed. Each step is written to $QBSHOT/events.txt, one a line, so that the
-- test knows when to type; "ready" comes first in $QBSHOT/ready.txt. A typed "Q"
-- ends the program, as does half a minute without one.
on startUp
  hide this stack
  create stack "Keys"
  set the rect of stack "Keys" to "100,80,300,200"
  insert the script of me into back
  go stack "Keys"
  put "ready" into url ("file:" & $QBSHOT & "/ready.txt")
  send "timeUp" to stack "Keys" in 30 seconds
end startUp

-- The click that gives the window the keyboard starts the steps.
on mouseUp
  logEvent "waiting"
  -- Keys typed now reach the card after the handler, in their order.
  wait 2 seconds
  logEvent "waited"
  set the allowInterrupts to false
  logEvent "looping"
  -- Control-period only sets the interrupt flag: the loop runs to its end.
  put the milliseconds into tStart
  repeat until the milliseconds - tStart > 2000
  end repeat
  logEvent "looped" && the interrupt
  set the allowInterrupts to true
end mouseUp

on keyDown pKey
  logEvent "keyDown" && pKey
  if pKey is "Q" then quit
end keyDown

on timeUp
  quit
end timeUp

on logEvent pText
  put $QBSHOT & "/events.txt" into tFile
  open file tFile for append
  write pText & cr to file tFile
  close file tFile
end logEvent
