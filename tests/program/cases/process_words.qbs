-- The text of open process is the program and its arguments: words split at blanks,
-- a double-quoted run keeping its blanks, the program found along PATH, no shell.
on startUp
  put "printf [%s] one " & quote & "two  three" & quote & " $HOME;x" into tP
  open process tP for read
  read from process tP until eof in 5 seconds
  put it
  close process tP
end startUp
