-- Every call has its own parameters, also when a call of the same handler (or the
-- very same call in the script) runs while they are being evaluated or passed on.
function pair a, b
  return a & "(" & b & ")"
end pair

function f n
  if n = 0 then return "x"
  return pair(n + 0, f(n - 1))
end f


-- computed texts of an outer call survive the inner one
function spell s
  if s is empty then return "."
  return glue(char 1 of s & "-", spell(char 2 to -1 of s))
end spell

function glue a, b
  return a & b
end glue

-- more parameters than a call sets aside without an allocation
function many a, b, c, d, e, f, g
  if g = 0 then return a & b & c & d & e & f
  return many(a & "", b + 1, c & "", d + 1, e & "", f + 1, 0 * many(1, 1, 1, 1, 1, 1, g - 1))
end many

function qsort tList
  if the number of items in tList < 2 then return tList
  put item 1 of tList into tPivot
  put empty into tLess
  put empty into tMore
  repeat with i = 2 to the number of items in tList
    if item i of tList < tPivot then
      put item i of tList & comma after tLess
    else
      put item i of tList & comma after tMore
    end if
  end repeat
  put char 1 to -2 of tLess into tLess
  put char 1 to -2 of tMore into tMore
  return joined(qsort(tLess), tPivot, qsort(tMore))
end qsort

function joined a, b, c
  put b into tOut
  if a is not empty then put a & comma before tOut
  if c is not empty then put comma & c after tOut
  return tOut
end joined

on build n, tText
  if n = 0 then
    put tText
    exit build
  end if
  build n - 1, (n & ":" & tText)
end build

function isEven n
  if n = 0 then return "even"
  return both(n * 1, isOdd(n - 1))
end isEven

function isOdd n
  if n = 0 then return "odd"
  return both(n * 1, isEven(n - 1))
end isOdd

function both a, b
  return a & "/" & b
end both

-- the command node in walk runs again while its own arguments are evaluated
on walk n
  if n = 0 then exit walk
  walk n - 1, total(n)
  if the paramCount > 1 then put n && param(2)
end walk

function total n
  walk n - 1
  return "total" && n
end total

-- a handler that passes after calling itself passes its own parameters on
function echo n
  return "stack" && n
end echo

-- a parameter the call leaves out is empty, whatever the last call of the handler
-- at the same depth bound to it
function shown a, b
  return the paramCount & ":" & a & "/" & b & "/" & (b is empty)
end shown

on startUp
  put f(3)
  put qsort("5,3,8,1,9,2,7")
  put spell("abc")
  put many("a", 1, "b", 2, "c", 3, 2)
  build 3, "end"
  put isEven(4)
  walk 2
  put "function echo n" & return & "if n > 0 then put echo(n - 1)" & return & "pass echo" & return & "end echo" into tScript
  put return & "on tryEcho" & return & "put echo(3)" & return & "end tryEcho" after tScript
  set the script of this card to tScript
  send "tryEcho" to this card
  put shown(1, 2) && shown(3) && shown(4, 5 * 1) && shown()
end startUp
