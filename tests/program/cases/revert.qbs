-- revert: the stack on top is read again from its file and opened in its place; a
-- stack without a file, or whose file is gone or damaged, stays as it is with the
-- reason in the result; the first stack (the script's own) cannot be reverted, and a
-- substack on top reverts its main stack, which opens even when it was closed.
on startUp
  try
    revert
  catch e
    put "first stack:" && item 1 of e
  end try
  create stack "R"
  go stack "R"
  revert
  put "no file:" && the result & "," && the number of cards of stack "R"
  put $QBSCRATCH & "/r.qb" into tFile
  create card "second"
  save stack "R" as tFile
  create card "third"
  set the name of card 1 of stack "R" to "renamed"
  revert
  put "reverted:" && the result & "," && the number of cards of stack "R" && \
      the short name of card 1 of stack "R" && the short name of the topStack && \
      (the fileName of stack "R" is tFile)
  create card "after"
  open file tFile for write
  write "not a stack at all" to file tFile
  close file tFile
  revert
  put "damaged:" && the result & "," && the number of cards of stack "R"
  delete file tFile
  revert
  put "gone:" && the result & "," && the number of cards of stack "R"
  save stack "R" as tFile
  create stack "Sub"
  set the mainStack of stack "Sub" to "R"
  set the defaultStack to "R"
  create card "extra"
  close stack "R"
  go stack "Sub"
  put "substack on top:" && the short name of the topStack && the number of cards of stack "R"
  revert
  put "its main stack:" && the result & "," && the number of cards of stack "R" && \
      the mode of stack "R" && the short name of the topStack
end startUp
