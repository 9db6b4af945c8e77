on startUp
  put "abc"
  quit 3
  put "not reached"
end startUp
