-- With file access disabled (-f) the functions that read the disk or run programs,
-- rename and launch are refused before their parameters are looked at.
on startUp
  put "get shell(field 99):" && errorOf("get shell(field 99)")
  put "get the diskSpace:" && errorOf("get the diskSpace")
  put "get the drives:" && errorOf("get the drives")
  put "get driverNames():" && errorOf("get driverNames()")
  put "get specialFolderPath(field 99):" && errorOf("get specialFolderPath(field 99)")
  put "get longFilePath(field 99):" && errorOf("get longFilePath(field 99)")
  put "get shortFilePath(" & quote & "x" & quote & "):" && errorOf("get shortFilePath(" & quote & "x" & quote & ")")
  put "get aliasReference(" & quote & "x" & quote & "):" && errorOf("get aliasReference(" & quote & "x" & quote & ")")
  put "get mciSendString(" & quote & "open x" & quote & "):" && errorOf("get mciSendString(" & quote & "open x" & quote & ")")
  put "get getResource(field 99, " & quote & "ICO" & quote & ", 1):" && errorOf("get getResource(field 99, " & quote & "ICO" & quote & ", 1)")
  put "rename " & quote & "/nonexistent/x" & quote & " to " & quote & "/nonexistent/y" & quote & ":" && errorOf("rename " & quote & "/nonexistent/x" & quote & " to " & quote & "/nonexistent/y" & quote & "")
  put "launch " & quote & "/bin/true" & quote & ":" && errorOf("launch " & quote & "/bin/true" & quote & "")
  put "get the alternateLanguages:" && errorOf("get the alternateLanguages")
  put "get queryRegistry(field 99):" && errorOf("get queryRegistry(field 99)")
  put "get deleteRegistry(" & quote & "HKEY_USERS\x" & quote & "):" && errorOf("get deleteRegistry(" & quote & "HKEY_USERS\x" & quote & ")")
  put "files left alone:" && (there is not a file "/nonexistent/x")
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
