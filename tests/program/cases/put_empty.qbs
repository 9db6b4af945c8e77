on startUp
  put empty
end startUp
