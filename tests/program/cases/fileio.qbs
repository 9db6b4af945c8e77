on startUp
  open file "fileio.qbs" for read
  read from file "fileio.qbs" for 1 line
  put it
  read from file "fileio.qbs" at 4 for 9 chars
  put it
  read from file "fileio.qbs" for 2 words
  put it
  close file "fileio.qbs"
  write "to stdout" & return to stdout
  write "to stderr" & return to stderr
  open process "/bin/cat" for update
  write "ping" & return to process "/bin/cat"
  read from process "/bin/cat" for 1 line in 5 seconds
  put it
  put there is a process "/bin/cat"
  kill process "/bin/cat"
  put there is a process "/bin/cat"
end startUp
