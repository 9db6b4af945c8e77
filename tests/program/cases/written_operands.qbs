-- A variable compared with a number written in the script, or added to, taken from
-- or multiplied by one, gives what the same operands give anywhere else: whole
-- numbers a unit away and nearer, numbers equal within the epsilon, large numbers
-- where a unit is within it, fractions, texts, nothing and arrays, in parameters,
-- locals, globals and script locals.
local sLocal

-- Which relations with 2 hold for n, as conditions.
function withTwo n
  put empty into r
  if n < 2 then put " <" after r
  if n <= 2 then put " <=" after r
  if n = 2 then put " =" after r
  if n <> 2 then put " <>" after r
  if n >= 2 then put " >=" after r
  if n > 2 then put " >" after r
  return char 2 to -1 of r
end withTwo

-- The order of n and the written number m, as "<", "=" or ">".
function order n, m
  if m is 0 then
    if n < 0 then return "<"
    if n = 0 then return "="
    return ">"
  end if
  if m is -3 then
    if n < -3 then return "<"
    if n = -3 then return "="
    return ">"
  end if
  if m is 0.3 then
    if n < 0.3 then return "<"
    if n = 0.3 then return "="
    return ">"
  end if
  if m is "big" then
    if n < 1000000000000000 then return "<"
    if n = 1000000000000000 then return "="
    return ">"
  end if
  if n < 100000000000000 then return "<"
  if n = 100000000000000 then return "="
  return ">"
end order

function steps n
  return (n + 1) && (n - 1) && (n * 3) && (n - 0.5) && (n + 0)
end steps

function codes e
  put empty into r
  repeat with i = 1 to the number of lines of e
    put item 1 of line i of e & " " after r
  end repeat
  return word 1 to -1 of r
end codes

function failing what, n
  try
    if what is "plus" then get n + 1e308
    if what is "minus" then get n - 1e308
    if what is "times" then get n * 1e308
    if what is "less" then
      if n < 2 then return "held"
    end if
    return it
  catch e
    return codes(e)
  end try
end failing

on startUp
  global gNumber
  -- Whole numbers at and around the edges a unit away, and fractions between.
  repeat for each item v in "0,1,1.5,1.9999999999999998,2,2.0000000000000004,2.5,3,-2"
    put v & ":" && withTwo(v) & "|" & withTwo(v + 0)
  end repeat
  put "empty:" && withTwo(empty) & "|" & withTwo("") & "|" & withTwo(" 2 ") & "|" & withTwo("abc")
  -- Zero, a negative number, a fraction, a number above the size where whole
  -- numbers a unit apart are still apart, and one at that size.
  put order(0.0000000000000001, 0) && order(-1, 0) && order(1, 0) && order(0.5, 0) && order(-0.5, 0)
  put order(-4, -3) && order(-3.0000000000000004, -3) && order(-2, -3) && order(-3.5, -3)
  put order(0.1 + 0.2, 0.3) && order(0.2, 0.3) && order(0.4, 0.3) && order(1.3, 0.3)
  put order(1000000000000001, "big") && order(1000000000000010, "big") && order(999999999999999, "big")
  put order(100000000000001, "edge") && order(99999999999999, "edge") && order(100000000000000, "edge")
  -- The same in a local, a global and a script local, and in loop conditions.
  put 2 into tLocal
  put 2.0000000000000004 into gNumber
  put 1 into sLocal
  if tLocal <= 2 and gNumber = 2 and sLocal < 2 and not (sLocal >= 2) then put "variables: held"
  put 0 into tCount
  repeat while tCount < 5
    put tCount + 1 into tCount
  end repeat
  repeat until tCount >= 7.5
    put tCount + 1 into tCount
  end repeat
  put "loops:" && tCount
  -- Arithmetic with a written number on numbers, texts and nothing; a zero's sign
  -- shows in atan2.
  put steps(5) & "|" & steps(-0.5) & "|" & steps(" 7 ") & "|" & steps(empty)
  put -1 * 0 into tNegativeZero
  put -1 into tMinusOne
  put atan2(tNegativeZero + 0, -1) && atan2(tNegativeZero - 0, -1) && atan2(tNegativeZero * 1, -1)
  put atan2(tMinusOne * 0, -1) && atan2(tMinusOne * 2, -1) && atan2(0 * tMinusOne, -1)
  put 2 into tArray["a"]
  put 5 into tArray["b"]
  put tArray + 1 into tSum
  put tArray * 3 into tProduct
  put tArray - 1 into tDifference
  put "arrays:" && tSum["a"] && tSum["b"] && tProduct["a"] && tProduct["b"] && tDifference["b"]
  -- Each operator's own errors: a text that is no number, and a result out of range.
  put failing("plus", "x") & "|" & failing("minus", "x") & "|" & failing("times", "x")
  put 10 ^ 308 into tHuge
  put failing("plus", tHuge) & "|" & failing("minus", -tHuge) & "|" & failing("times", tHuge)
  put failing("less", "x") & "|" & failing("less", tArray)
end startUp
