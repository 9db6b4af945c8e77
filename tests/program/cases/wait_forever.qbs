-- "wait forever with messages" delivers what falls due and ends when the program
-- quits; a message sent in no time arrives at "wait 0 with messages".
on startUp
  send "early" to me in 0 ticks
  wait 0 with messages
  put "after wait 0"
  send "finish" to me in 5 ticks
  wait forever with messages
  put "not reached"
end startUp

on early
  put "early"
end early

on finish
  put "stopping"
  quit 3
end finish
