on startUp
  put $1
end startUp
