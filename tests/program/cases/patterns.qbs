on startUp
  put "name=Quill; size=12" into t
  put matchText(t, "(\w+)=(\w+); (\w+)=(\d+)", k1, v1, k2, v2) && k1 && v1 && k2 && v2
  put matchChunk(t, "SIZE=(\d+)", s, e) && s && e && char s to e of t
  put replaceText(t, "\s*;\s*", return)
  set the caseSensitive to true
  put matchChunk(t, "SIZE=(\d+)", s, e) && "[" & s & "]"
  put replaceText("one two  three", " +", ",")
  put "apple" & return & "Avocado" & return & return & "pear" into f
  filter f with "[!p]*"
  put f
  set the caseSensitive to false
  filter f with "a*"
  put f
  put matchText(t, "(", x)
  put "not reached"
end startUp
