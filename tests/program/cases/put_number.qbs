on startUp
  put 1/4
end startUp
