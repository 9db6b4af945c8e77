-- A split by a delimiter of two characters stops the handler.
on startUp
  put "a;b" into t
  split t by ";"
  put t[2]
  split t by "ab"
  put "not reached"
end startUp
