-- A value never set, or set to empty, is empty: no number, and 0 to arithmetic.
global gNever

on startUp
  put "a global never set:" && (gNever is a number)
  put "a missing argument:" && ($2 is a number)
  put "a missing environment variable:" && ($QB_NO_SUCH_VARIABLE is a number)
  put "a missing element:" && (tArray["x"] is a number)
  put "a local never set:" && (tNever is a number)
  put "empty:" && (empty is a number)
  put "zero:" && (0 is a number) && ("0" is a number)
  add 2 to tNew
  put "add to a new variable:" && tNew
  subtract 2 from tArray[1]
  put "subtract from a missing element:" && tArray[1]
  put empty into tEmpty
  multiply tEmpty by 3
  put "multiply an empty variable:" && tEmpty
  put empty into tEmpty
  divide tEmpty by 4
  put "divide an empty variable:" && tEmpty
  put empty into tEmpty
  add 5 to tEmpty
  put "add to an empty variable:" && tEmpty
  put "a,,c" into tItems
  add 7 to item 2 of tItems
  put "add to an empty item:" && tItems
  showParam 1
end startUp

-- param beyond the parameters stops the handler with the handler's error first.
on showParam pOne
  put param(99)
end showParam
