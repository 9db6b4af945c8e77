on startUp
  put $0
  put $1
  put $2
end startUp
