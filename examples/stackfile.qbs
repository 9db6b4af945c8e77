-- A stack made, saved and opened again: its button keeps its name and its script.
--   build/qb examples/stackfile.qbs /tmp/greeting.qb
on startUp
  put $1 into tFile
  if tFile is empty then put "greeting.qb" into tFile
  create stack "Greeting"
  -- New controls go on the current card of the default stack.
  set the defaultStack to "Greeting"
  create button "Hello"
  put "on mouseUp" & return & "put" && quote & "hello from the file" & quote & return & "end mouseUp" into tScript
  set the script of button "Hello" to tScript
  save stack "Greeting" as tFile
  put "saved:" && the result
  delete stack "Greeting"
  go stack tFile
  put "buttons:" && the number of buttons && "in" && the short name of this stack
  send "mouseUp" to button "Hello"
end startUp
