-- The functions of the pointer, the keys, the stacks, the screen and the media, and
-- the URL functions that the scripts answer.
on startUp
  put the shiftKey & "," & the optionKey & "," & capsLockKey() & "," & the commandKey & "," & the controlKey
  put the mouse & "," & mouse(1) & "," & mouse(0) & "," & the mouseClick
  click at 30,40
  put the clickLoc & "|" & the clickH & "," & the clickV
  put localLoc(globalLoc("10,20")) & "|" & localLoc(globalLoc("-7,3"))
  put globalLoc("0,0") = item 1 to 2 of the rect of this stack
  put within(card 1, "-5,-5") & "," & within(this card, "5,5") & "," & within(this stack, "1,1")
  put exists(field "nosuch") & "," & exists(card 1)
  put the screenRect & "|" & the screenColors & "|" & the screenType & "|" & the screenDepth & "|" & the screenLoc
  put "black" is among the lines of the colorNames
  put the qtVersion & "|" & the qtEffects & "|" & the recordLoudness & "|" & the sound & "|" & the movie
  put the recordCompressionTypes
  put the mainStacks & "|" & the openStacks & "|" & the stacks
  put the topStack & "|" & topStack(1) & "|" & topStack(2) & "|" & the topWindow of 1
  put urlStatus("http://x/a b") & "|" & the cachedURLs
  put the openFiles & "|" & the openProcesses & "|" & the openProcessIds
  put $QBSCRATCH & "/one.txt" into tFile
  open file tFile for write
  put the openFiles is tFile
  close file tFile
  put the openFiles is empty
  put the mouseColor
  put errorOf("get globalLoc(" & quote & "1,x" & quote & ")")
  put errorOf("get localLoc(empty)")
  put errorOf("get within(field 3, " & quote & "1,1" & quote & ")")
  put errorOf("get within(card 1, " & quote & "a" & quote & ")")
  put errorOf("get mouse(" & quote & "a" & quote & ")")
  put errorOf("get topStack(" & quote & "a" & quote & ")")
  put errorOf("get textHeightSum(field 3)")
  put errorOf("get intersect(card 1, field 3)")
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    -- The lines of the function, before those of the statement (222) and do (162).
    repeat for each line tLine in e
      if item 1 of tLine is 222 then exit repeat
      put item 1 of tLine & ":" & item 4 to -1 of tLine & " " after tCodes
    end repeat
    return word 1 to -1 of tCodes
  end try
  return "no error"
end errorOf

on getURLStatus pUrl
  return "status of" && pUrl
end getURLStatus

on getCachedURLs
  return "one" & return & "two"
end getCachedURLs
