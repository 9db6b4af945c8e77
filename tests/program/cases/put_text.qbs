on startUp
  put "abc"
end startUp
