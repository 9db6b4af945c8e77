on startUp
  put "a,b;c;d" into t
  put itemOffset("d", t)
  set the itemDelimiter to ";"
  put itemOffset("d", t) && itemOffset("d", t, 1)
  set the lineDelimiter to ";"
  put lineOffset("c", t) && lineOffset("c", t, 1)
  put the length of t && toUpper(char 1 to 3 of t)
  put baseConvert("FFFFFFFF", 16, 10) && numToChar(charToNum("a") + 1)
  put offset("b", t, -2) && offset("b", t, 1)
  put baseConvert("1G", 16, 10)
  put "not reached"
end startUp
