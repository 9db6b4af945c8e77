on startUp
  put "start"
end startUp

on shutDown
  put "bye"
end shutDown
