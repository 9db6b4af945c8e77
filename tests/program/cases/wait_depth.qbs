on startUp
  put the waitDepth
  send "report" to me in 0 seconds
  wait 0.2 seconds with messages
  put the waitDepth
  put the interrupt
end startUp

on report
  put "in report" && the waitDepth
end report
