-- send and call reach other objects, messages sent "in" a time arrive through the
-- main loop after startUp, and an inserted script sees every message first.
on startUp
  set the script of this card to "on greet a, b" & return & "put a & " & quote & "/" & quote & " & b" & return & "end greet"
  send "greet 1+1," & quote & "x,y" & quote to this card
  call "greet 3" of card 1
  send "greet" && "tick" to me in 200 milliseconds
  send "tock" to me in 1 tick
  send "beep"
  send "put 1+2,4"
  set the script of this card to "on shout" & return & "put " & quote & "card first" & quote & return & "pass shout" & return & "end shout"
  insert the script of this card into front
  shout
  remove the script of this card from front
  shout
  put "startUp done"
end startUp

on greet a
  put "stack greet " & a
end greet

on tock
  put "tock"
end tock

on shout
  put "stack shout"
end shout
