-- A CGI-style script: the request comes in the environment ("$" globals), the
-- answer goes to standard output.
--   QUERY_STRING="name=Ada" REQUEST_METHOD=GET build/qb examples/cgi.qbs
on startUp
  put "Content-Type: text/plain" & return & return
  put empty into tName
  set the itemDelimiter to "&"
  repeat for each item tPair in $QUERY_STRING
    if char 1 to 5 of tPair is "name=" then put urlDecode(char 6 to -1 of tPair) into tName
  end repeat
  if tName is empty then put "stranger" into tName
  put "Hello," && tName & "! (" & $REQUEST_METHOD & ")"
end startUp
