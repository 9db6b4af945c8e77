-- The simulated user: keys typed into the script's stack, a click on its window,
-- and play without players: a text that names no clip or file plays as raw sound.
on startUp
  set the typingRate to 0
  type "hi" & return
  click at 10,10
  put "clicked"
  drag from 1,1 to 5,5
  put "dragged"
  play "tune" tempo 120 "c d e"
  put the result
  play pause videoclip "movie"
  put the result
  play stop
  put "stopped:" & the result
end startUp

on keyDown k
  put "key" && k
end keyDown

on returnKey
  put "return"
end returnKey
