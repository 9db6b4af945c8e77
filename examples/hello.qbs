on startUp
  put "Hello, world!"
end startUp
