on startUp
  put the environment
  put the version && (the version = 2.4) && the buildNumber
  put the seconds > 1700000000
  put "[" & flushEvents("all") & "][" & the pendingMessages & "]"
  put me
end startUp
