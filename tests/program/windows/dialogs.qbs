-- The system's standard dialogs and the printer of the Windows program. Each step
-- is written to $QBSHOT/events.txt, one a line, before its dialog opens and with its
-- answer after, so that the test knows when to press a key in the dialog; "ready"
-- comes first in $QBSHOT/ready.txt. Half a minute without an answer ends the program.
on startUp
  create stack "Dialogs"
  set the rect of stack "Dialogs" to "100,80,300,200"
  go stack "Dialogs"
  put "ready" into url ("file:" & $QBSHOT & "/ready.txt")
  send "timeUp" to me in 30 seconds
  -- No printer under Wine: the job cannot start.
  open printing
  logEvent "open printing:" && the result
  print this card
  logEvent "print:" && the result
  close printing
  logEvent "close printing:" && the result & "."
  -- The printer dialog says first that no printer is installed.
  logEvent "answer printer"
  answer printer
  logEvent "answer printer:" && the result
  logEvent "answer file"
  answer file "Pick a file" with filter "Text,*.txt"
  logEvent "answer file:" && it & "|" & the result
  logEvent "ask file"
  ask file "Save the notes" with ($QBSHOT & "/notes.txt")
  logEvent "ask file:" && it & "|" & the result
  logEvent "answer color"
  answer color with "10,20,30"
  logEvent "answer color:" && it & "|" & the result
  logEvent "answer folder"
  answer folder "Pick a folder"
  logEvent "answer folder:" && it & "|" & the result
  logEvent "done"
  quit
end startUp

on timeUp
  quit
end timeUp

on logEvent pText
  put $QBSHOT & "/events.txt" into tFile
  open file tFile for append
  write pText & cr to file tFile
  close file tFile
end logEvent
