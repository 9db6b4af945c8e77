-- Controls, cards, stacks and folders made by create, and variables, files, URLs
-- and objects taken away by delete; "it" gets the long id of what create made.
on startUp
  create button "OK"
  put it
  create invisible button "Hid"
  put "hidden:" && the visible of button "Hid" && the visible of templateButton
  create field "F"
  put "hello" into field "F"
  put field "F" && the short name of it
  create scrollbar
  create graphic "G"
  create image
  create eps
  put "controls:" && the number of controls
  create invisible group "Grp"
  create button "In" in group "Grp"
  put the long name of it
  try
    create button "X" in button "OK"
  catch e
    put "not a group:" && item 1 of e
  end try
  delete button "OK"
  delete button "In" and field "F"
  put "left:" && the number of buttons && the number of fields
  try
    delete button "gone"
  catch e
    put "no such button:" && item 1 of e
  end try
  create card "Two"
  put it && the number of cards && the short name of this card
  delete card "Two"
  put "cards:" && the number of cards
  create stack "Made"
  put it && the defaultStack
  local x
  put 3 into x
  put 1 into y[1]
  put 2 into y[2]
  delete local y[1]
  put "keys:" && the keys of y
  delete local x
  put "x:" & x
  put $QBSCRATCH & "/new" into dir
  create folder dir & "/missing/deeper"
  put "missing parent:" && the result
  create folder dir
  put "made:" && the result && there is a folder dir
  put "text" into url ("file:" & dir & "/f.txt")
  delete file dir & "/f.txt"
  put "file:" && the result && there is a file (dir & "/f.txt")
  delete file dir & "/f.txt"
  put "again:" && the result
  put "text" into url ("binfile:" & dir & "/g")
  delete url ("binfile:" & dir & "/g")
  put "binfile:" && the result && there is a file (dir & "/g")
  delete folder dir
  put "folder:" && the result && there is a folder dir
  delete url "resfile:/abc"
  put the result
  delete url "http://h/x"
  create player "P"
  put "player:" && the width of player "P" && the height of player "P" && the playRate of player "P"
end startUp

on deleteURL u
  put "deleteURL" && u
end deleteURL
