on startUp
  put "a" & return
  put 12 into msg
  put "b" after msg
end startUp
