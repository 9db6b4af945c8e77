-- A cancelled message never comes; the script's own stack as a library gets
-- libraryStack and releaseStack; reply and request reach no other program.
on startUp
  send "late" to me in 1 second
  put the result into tLate
  cancel tLate
  cancel 0
  send "soon" to me in 1 tick
  start using the short name of this stack
  reply "x"
  put "reply:" && the result
  put "y" into it
  request "q" from program "p"
  put "request:" && the result & "/" & it
end startUp

on libraryStack
  put "library"
end libraryStack

on soon
  put "soon"
  stop using the short name of this stack
end soon

on releaseStack
  put "released"
end releaseStack

on late
  put "late came"
end late
