-- Socket commands that find no socket or cannot open one, and waiting reads over the
-- loopback interface: a line, then the rest once the peer has closed.
-- The port lies below the system's ephemeral ports (32768 and up), so that no client
-- socket of a test running beside this one can hold it.
global gServer

on startUp
  read from socket "127.0.0.1:27616" for 1 line
  tell "read a socket that is not open", it, the result
  write "x" to socket "127.0.0.1:27616"
  tell "write", empty, the result
  close socket "127.0.0.1:27616"
  tell "close", empty, the result
  open socket to "127.0.0.1:nosuchservice"
  tell "a port that is no service", empty, the result
  accept connections on port 27616 with message "gotConnection"
  open socket to "127.0.0.1:27616" with message "connected"
  open socket to "127.0.0.1:27616"
  tell "open twice", empty, the result
end startUp

on gotConnection pSocket
  put pSocket into gServer
  send "serve" to me in 10 ticks
end gotConnection

on connected pSocket
  write "line one" & return & "rest" to socket pSocket
  tell "waiting write", empty, the result
  close socket pSocket
end connected

on serve
  read from socket gServer until return
  tell "until return", it, the result
  read from socket gServer until return
  tell "until return after the peer closed", it, the result
  close socket gServer
  close socket "27616"
  tell "close the listener", empty, the result
  quit
end serve

on tell pStep, pValue, pResult
  put pStep & ": [" & pValue & "] " & pResult
end tell
