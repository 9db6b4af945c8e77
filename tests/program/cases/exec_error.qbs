on startUp
  put "before"
  put 1 + "x"
  put "not reached"
end startUp
