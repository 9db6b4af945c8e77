on startUp
  put "[" & $1 & "][" & $2 & "]"
end startUp
