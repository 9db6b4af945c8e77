-- The file commands on files of a scratch folder: each step prints what it read
-- and the result it left.
on startUp
  put $QBSCRATCH & "/data" into tFile
  open file tFile for write
  write "abcdef" to file tFile
  write "X" to file tFile at 0
  close file tFile
  showFile "write at 0", tFile
  open file tFile for append
  write "gh" & return to file tFile
  close file tFile
  showFile "append", tFile
  open file tFile for update
  write "Y" to file tFile at -1
  close file tFile
  showFile "update at -1", tFile

  open file tFile for read
  read from file tFile at 1 for 2 chars
  tell "at 1 for 2 chars", it, the result
  read from file tFile at -2 for 5 chars
  tell "at -2 for 5 chars", it, the result
  read from file tFile at eof for 1 char
  tell "at eof", it, the result
  seek to 2 in file tFile
  read from file tFile for 1 char
  tell "seek to 2", it, the result
  seek relative 1 in file tFile
  read from file tFile for 1 char
  tell "seek relative 1", it, the result
  read from file tFile at 1 until "d"
  tell "until d", it, the result
  read from file tFile until empty
  tell "until empty", it, the result
  read from file tFile at 2 until numToChar(4)
  tell "until the end", it, the result
  write "z" to file tFile
  tell "write to a file open for read", empty, the result
  close file tFile
  close file tFile
  tell "close twice", empty, the result
  read from file tFile for 1 char
  tell "read a closed file", empty, the result
  open file tFile for write
  read from file tFile for 1 char
  tell "read a file open for write", empty, the result
  write "z" to file tFile at "x"
  tell "write at a position that is no number", empty, the result
  open file tFile for neither
  tell "open for neither", empty, the result
  open file $QBSCRATCH & "/none/data" for read
  tell "open in a missing folder", empty, the result

  -- a, CR, b, LF, c and a, CR, LF, b, LF: each line ends at a CR, an LF or both.
  open file tFile for binary write
  write "a" & numToChar(13) & "b" & numToChar(10) & "c" to file tFile
  close file tFile
  open file tFile for binary read
  read from file tFile for 2 lines
  tellCodes "binary 2 lines", it, the result
  close file tFile
  open file tFile for read
  read from file tFile for 2 lines
  tellCodes "text 2 lines", it, the result
  close file tFile
  open file tFile for binary write
  write "a" & numToChar(13) & numToChar(10) & "b" & numToChar(10) to file tFile
  close file tFile
  open file tFile for binary read
  read from file tFile for 2 lines
  tellCodes "CR LF lines", it, the result
  close file tFile

  open file tFile for binary write
  write "1,2" to file tFile as int2
  close file tFile
  open file tFile for binary read
  read from file tFile for 4 chars
  tellCodes "int2 bytes", it, the result
  read from file tFile at 1 for 2 int2
  tell "2 int2", it, the result
  read from file tFile at 1 for 4 uint1
  tell "4 uint1 of 4 bytes", it, the result
  read from file tFile at 1 for 3 int2
  tell "3 int2 of 4 bytes", it, the result
  close file tFile
  -- The bad piece fails the write, and the handler goes on; shutDown shows what was
  -- written before it.
  open file tFile for binary write
  write "7,x,9" to file tFile as int1
  tell "a piece that is no number", empty, the result
end startUp

on shutDown
  put $QBSCRATCH & "/data" into tFile
  open file tFile for binary read
  read from file tFile until empty
  put "before the bad piece: [" & charCodes(it) & "]"
  close file tFile
end shutDown

-- Prints the name of a step, the value and the result.
on tell pStep, pValue, pResult
  put pStep & ": [" & pValue & "] " & pResult
end tell

-- The same with the value as its character codes.
on tellCodes pStep, pValue, pResult
  put pStep & ": [" & charCodes(pValue) & "] " & pResult
end tellCodes

on showFile pStep, pFile
  open file pFile for binary read
  read from file pFile until empty
  put pStep & ": [" & it & "]"
  close file pFile
end showFile

function charCodes pText
  put empty into tCodes
  repeat with i = 1 to the length of pText
    put charToNum(char i of pText) & " " after tCodes
  end repeat
  return word 1 to -1 of tCodes
end charCodes
