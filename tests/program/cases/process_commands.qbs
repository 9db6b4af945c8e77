-- A child process that echoes: the engine writes its input and reads its output
-- through pipes, and a read of a child that has nothing to say times out.
on startUp
  put "/bin/cat" into tCat
  open process tCat for update
  tell "open", empty, the result
  open process tCat for read
  tell "open again", empty, the result
  read from process tCat for 1 line in 10 ticks
  tell "read before writing", it, the result
  write "one" & return & "two" & return to process tCat
  read from process tCat for 2 lines in 5 seconds
  tell "two lines", it, the result
  write "three,four" & numToChar(4) & "lost" to process tCat
  write "more" to process tCat
  tell "write after the end of input", empty, the result
  read from process tCat until numToChar(4) in 5 seconds
  tell "until the end", it, the result
  put "listed after its end:" && there is a process tCat
  close process tCat
  tell "close an ended process", empty, the result

  open process tCat for write
  read from process tCat for 1 line in 10 ticks
  tell "read a child open for write", empty, the result
  close process tCat
  tell "close", empty, the result
  write "x" to process tCat
  tell "write after close", empty, the result
  open process "/nonexistent/program" for read
  tell "a program that is not there", empty, the result
end startUp

on tell pStep, pValue, pResult
  put pStep & ": [" & pValue & "] " & pResult
end tell
