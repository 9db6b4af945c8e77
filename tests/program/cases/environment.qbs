on startUp
  put $Qbtestvalue
  put "[" & $qbtestlower & "]"
end startUp
