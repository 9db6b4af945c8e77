-- The functions that reach the host: the shell, free space, mount points, special
-- folders, paths and links, and those the host does not have (the resource forks,
-- the multimedia control interface, other script languages, drivers).
on startUp
  put shell("echo hi")
  put shell("echo out; exit 3") & "|" & the result
  put the number of chars of shell("printf 'a\000b'")
  put (the diskSpace > 0) & "," & (the result is empty)
  put ("/" is among the lines of the drives) & "," & ("/" is among the lines of volumes(1))
  put (specialFolderPath("home") is $HOME) & "," & (specialFolderPath("temporary") is not empty)
  put specialFolderPath("nosuch") & "|" & the result
  put $QBSCRATCH & "/data" into tFile
  put "x" into url ("file:" & tFile)
  get shell("ln -s data " & quote & $QBSCRATCH & "/link" & quote)
  put aliasReference($QBSCRATCH & "/link") & "|" & the result
  put aliasReference(tFile) & "|" & the result
  put (longFilePath($QBSCRATCH & "/link") is longFilePath(tFile)) & "," & (shortFilePath(tFile) is longFilePath(tFile))
  put longFilePath($QBSCRATCH & "/none") & "|" & the result
  put the alternateLanguages & "|" & the driverNames & "|" & driverNames(1)
  put mciSendString("open nosuch alias x") & "|" & the result
  put getResource(tFile, "ICON", 128) & "|" & the result
  put getResources(tFile) & "|" & copyResource(tFile, tFile, "ICON", 1, 2) & "|" & the result
  put errorOf("get getResource(tFile, " & quote & "ICO" & quote & ", 1)")
  put errorOf("get setResource(tFile, " & quote & "ICON" & quote & ", empty, empty, 0, 1)")
  put errorOf("get deleteResource(tFile, " & quote & "IC" & quote & ", 1)")
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
