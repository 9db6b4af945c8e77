on startUp
  put (
end startUp
