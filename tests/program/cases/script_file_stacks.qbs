-- A script file is accepted wherever a stack is: it is loaded as a main stack of its
-- own, once.
on startUp
  put "on libHello x" & return & "  put " & quote & "lib says" & quote && "&& x" & return & \
      "end libHello" & return & "on openCard" & return & "  put " & quote & "lib opens a card" & quote & \
      return & "end openCard" & return into url ("file:" & $QBSCRATCH & "/lib.qbs")
  put "just words, no handlers" into url ("file:" & $QBSCRATCH & "/notes.qbs")
  put "on broken" & return & "  put (" & return & "end broken" & return into url ("file:" & $QBSCRATCH & "/broken.qbs")
  set the defaultFolder to $QBSCRATCH
  put the number of lines of the mainStacks into tBefore

  start using stack "lib.qbs"
  put "start using:" && the result & "." && the stacksInUse
  libHello 1
  send "libHello 2" to stack "lib.qbs"
  go stack "lib.qbs"
  put "go:" && the result & "."
  put "name:" && the short name of stack "lib.qbs"
  put "long name:" && shown(the long name of stack "lib.qbs")
  put "owner:" && the owner of stack "lib.qbs" & "."
  put "cards:" && the number of cards of stack "lib.qbs"
  -- By its path as well, and never twice.
  send "libHello 3" to stack ($QBSCRATCH & "/lib.qbs")
  put "main stacks added:" && the number of lines of the mainStacks - tBefore

  go stack "notes.qbs"
  put "no handlers:" && the result
  go stack "broken.qbs"
  put "does not compile:" && the result
end startUp

function shown tText
  replace $QBSCRATCH with "<scratch>" in tText
  return tText
end shown
