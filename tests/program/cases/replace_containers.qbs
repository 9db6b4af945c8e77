-- replace changes the text of any container: a field whole, a chunk of a field, a
-- line of a variable.
on startUp
  create field "F"
  put "one two one" into field "F"
  replace "one" with "1" in field "F"
  put field "F"
  replace "t" with "T" in word 2 of field "F"
  put field "F"
  put "a" & return & "ab" into tV
  replace "a" with "c" in line 2 of tV
  put tV
end startUp
