on startUp
  put "ok"
end startUp
