-- A listener and a client over the loopback interface in the program with its
-- windows, where the sockets' events come as window messages: a line goes each way,
-- the client closes, and the listener's side hears of it once. Each step is written
-- to $QBSHOT/events.txt, one a line; the port is the first word of the command line.
on startUp
  hide this stack
  accept connections on port $1 with message "gotConnection"
  open socket to "127.0.0.1:" & $1 & "|client" with message "connected"
  send "timeUp" to me in 30 seconds
end startUp

on gotConnection pSocket
  read from socket pSocket until return with message "gotLine"
end gotConnection

on connected pSocket
  write "hello" & return to socket pSocket
  read from socket pSocket until return with message "gotReply"
end connected

on gotLine pSocket, pData
  logEvent "line" && line 1 of pData
  write "echo" && pData to socket pSocket
end gotLine

on gotReply pSocket, pData
  logEvent "reply" && line 1 of pData
  close socket pSocket
  -- Time for any later events of the closed connection.
  send "finish" to me in 1 second
end gotReply

on socketClosed pSocket
  logEvent "socketClosed"
end socketClosed

on finish
  logEvent "done"
  quit
end finish

on timeUp
  quit
end timeUp

on logEvent pText
  put $QBSHOT & "/events.txt" into tFile
  open file tFile for append
  write pText & cr to file tFile
  close file tFile
end logEvent
