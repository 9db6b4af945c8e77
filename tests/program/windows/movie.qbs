-- A player of the movie named by the first word of the command line, on the card of a
-- window of its own, played to its end on the engine's clock: what it opened with,
-- then "playStopped" when it stops, each written to $QBSHOT/events.txt, one a line.
on startUp
  hide this stack
  create stack "Movie"
  set the rect of stack "Movie" to "100,80,300,240"
  -- The handlers below hear the player's messages.
  insert the script of me into back
  go stack "Movie"
  set the defaultStack to "Movie"
  create player "Movie"
  set the fileName of player "Movie" to $1
  start player "Movie"
  logEvent "started:" && the result && the paused of player "Movie" && the duration of player "Movie" && \
      the formattedWidth of player "Movie" & "x" & the formattedHeight of player "Movie"
  send "timeUp" to me in 10 seconds
end startUp

on playStopped
  logEvent "playStopped" && the short name of the target && the currentTime of the target
  quit
end playStopped

on timeUp
  logEvent "the movie never stopped"
  quit
end timeUp

on logEvent pText
  put $QBSHOT & "/events.txt" into tFile
  open file tFile for append
  write pText & cr to file tFile
  close file tFile
end logEvent
