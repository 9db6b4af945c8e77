function fx a, b
  return params() & "|" & the paramCount & "|" & param(0) & "|" & param(2)
end fx
on startUp
  put fx("x", "y z")
  put fx()
  put value("1+2") && value("3 * 4") && the value of "5 - 1"
  put merge("a[[1+1]]b<?put 5 into q; return q * 2?>c[[1+1")
  put "[" & the result & "]"
  put 1 into a["k"]
  put 2 into a["j"]
  put keys(a)
  put 3 into m[1]
  put 4 into m[2]
  put the extents of m
  put matchText(quote & "b" & quote, "\"(\w)\"", g) && g
  put value("1 +")
end startUp
