on startUp
  put 1 into a[1]
  put 2 into a[2]
  put 6 into a[3]
  put average(a) && median(a) && sum(a) && max(a) && min(a)
  put round(stddev(a), 4)
  put 1 into m[1,1]
  put 2 into m[1,2]
  put 3 into m[2,1]
  put 4 into m[2,2]
  put transpose(m) into t
  put t[1,1] && t[1,2] && t[2,1] && t[2,2]
  put matrixMultiply(m, t) into p
  put p[1,1] && p[1,2] && p[2,1] && p[2,2]
  put "x" into a[4]
  put sum(a)
  put "not reached"
end startUp
