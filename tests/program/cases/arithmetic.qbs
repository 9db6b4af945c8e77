on startUp
  put 0 into tCount
  repeat with i = 1 to 10
    add i to tCount
  end repeat
  put tCount
  subtract 5 from tCount
  multiply tCount by 2
  divide tCount by 4
  put tCount
  put "3,4" into tPair
  multiply item 2 of tPair by 10
  put tPair
  divide tCount by 0
  put "not reached"
end startUp
