-- With file access disabled (-f) opening files, processes and sockets and killing
-- processes each stop their handler with an execution error; nothing is made.
on startUp
  send "tryFile" to me in 1 tick
  send "tryProcess" to me in 2 ticks
  send "tryKill" to me in 3 ticks
  send "trySocket" to me in 4 ticks
  send "finish" to me in 5 ticks
end startUp

on tryFile
  open file $QBSCRATCH & "/made" for write
  put "file opened"
end tryFile

on tryProcess
  open process "/bin/cat" for update
  put "process opened"
end tryProcess

on tryKill
  kill process "/bin/cat"
  put "killed"
end tryKill

on trySocket
  open socket to "127.0.0.1:27615"
  put "socket opened"
end trySocket

on finish
  put "file made:" && there is a file ($QBSCRATCH & "/made")
  put "process listed:" && there is a process "/bin/cat"
end finish
