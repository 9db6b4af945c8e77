-- An echo over the loopback interface: a listener answers each line with the line,
-- and the client reads its line back; every step arrives as a message.
-- The port lies below the system's ephemeral ports (32768 and up), so that no client
-- socket of a test running beside this one can hold it.
on startUp
  accept connections on port 27613 with message "gotConnection"
  open socket to "127.0.0.1:27613" with message "connected"
end startUp

on gotConnection pSocket, pPort
  put "accepted on port" && pPort
  read from socket pSocket until return with message "gotLine"
end gotConnection

on connected pSocket
  put "connected to" && pSocket
  write "hello" & return to socket pSocket
  read from socket pSocket until return with message "gotEcho"
end connected

on gotLine pSocket, pData
  write pData to socket pSocket
end gotLine

on gotEcho pSocket, pData
  put "echo:" && pData
  close socket pSocket
end gotEcho

on socketClosed pSocket
  put "the peer closed"
  quit
end socketClosed
