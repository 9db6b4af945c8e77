-- Sorting the lines and items of variables, with a key that sorts too; split,
-- combine, intersect and union.
function sortedItems x
  sort items of x
  return x
end sortedItems

on startUp
  put "pear,apple,fig" into tFruit
  sort items of tFruit
  put tFruit
  put "10 ten" & return & "x" & return & "2 two" & return & "y" & return into tList
  sort lines of tList numeric
  put tList
  sort lines of tList descending numeric
  put tList
  put "c,a" & return & "b,a" & return & "a,c" into tPairs
  sort lines of tPairs by sortedItems(each)
  put tPairs
  sort tPairs descending by item 2 of each
  put tPairs
  put "one,two,three" into tLine
  put tLine into tLines
  put return & "b,a" after tLines
  sort items of line 2 of tLines
  put tLines
  put "name:Ann,age:31,town:Bree" into tRecord
  split tRecord by comma and colon
  put tRecord["town"]
  put "x" into tKeep["age"]
  put "y" into tKeep["name"]
  intersect tRecord with tKeep
  combine tRecord with ";" and "="
  put tRecord
  split tRecord by ";" and "="
  put 1 into tMore["zone"]
  union tRecord tMore
  combine tRecord with ";" and "="
  put tRecord
end startUp
