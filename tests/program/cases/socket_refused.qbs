-- A connection the peer refuses closes the socket with the system's error, and a read
-- left waiting on it does not hold the program: it ends once nothing is left.
on startUp
  open socket to "127.0.0.1:1"
  read from socket "127.0.0.1:1" for 1 line with message "gotLine"
end startUp

on gotLine pSocket, pData
  put "line" && pData
end gotLine

on socketError pSocket, pError
  put pSocket & ":" && pError
end socketError
