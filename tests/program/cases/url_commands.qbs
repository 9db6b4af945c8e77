-- load, unload and post hand their URLs to the scripts' handlers; launch starts a
-- program with the document as its argument; rename gives a file a new name.
on startUp
  load url "http://x" with message "done"
  load "http://x/plain"
  unload url "http://y"
  unload "http://y/plain"
  post "data" to url "http://z"
  put "post gave" && it
  post "other" to "http://nobody"
  put "post with no answer gave" && it & "."
  put $QBSCRATCH & "/old" into tOld
  put $QBSCRATCH & "/new" into tNew
  put "text" into url ("file:" & tOld)
  rename file tOld to tNew
  put the result & "|" & (there is a file tOld) & "|" & url ("file:" & tNew)
  rename tOld to tNew
  put the result
  put "taken" into url ("file:" & tOld)
  rename tNew to tOld
  put the result & "|" & url ("file:" & tOld)
  rename folder $QBSCRATCH & "/none" to $QBSCRATCH & "/other"
  put the result
  -- The document is one argument, quotes and spaces and all.
  put $QBSCRATCH & "/a " & quote & "b" & quote & "; touch c" into tDocument
  launch tDocument with "/usr/bin/touch"
  put the result
  repeat 100 times
    if there is a file tDocument then exit repeat
    wait 50 milliseconds
  end repeat
  put (there is a file tDocument) & "," & (there is a file ($QBSCRATCH & "/c"))
  launch "30" with "/bin/sleep"
  put the result & "|" & ("/bin/sleep" is among the lines of the openProcesses)
  launch "30" with "/bin/sleep"
  put the result
  kill process "/bin/sleep"
  launch "/nonexistent/program"
  put the result
end startUp

on loadURL pUrl, pMessage
  put "loadURL" && pUrl && "[" & pMessage & "]" && the paramCount
end loadURL

on unloadURL pUrl
  put "unloadURL" && pUrl && the paramCount
end unloadURL

on postURL pData, pUrl
  if pUrl is "http://nobody" then pass postURL
  put "postURL" && pData && pUrl
  return "r" with "R"
end postURL
