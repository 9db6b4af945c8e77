-- Typing into a field through the key tables, with the kill ring, undo, tabbing
-- and the messages a field sends before it edits.
on startUp
  set the typingRate to 0
  create field "a"
  set the rect of field "a" to 10,10,300,110
  create field "b"
  set the rect of field "b" to 10,120,300,220
  put "hello world" & return & "second line" into field "a"
  click at 20,18
  put "-- standard table"
  select after char 5 of field "a"
  type " there"
  put line 1 of field "a"
  type "z" with controlKey
  put "undo typing:" && line 1 of field "a"
  type "z" with controlKey
  put "undo again:" && line 1 of field "a"
  select char 1 to 5 of field "a"
  type "c" with controlKey
  select after line 2 of field "a"
  type "v" with controlKey
  put "pasted:" && line 2 of field "a"
  select char 1 to 5 of field "a"
  type "x" with controlKey
  put "cut:" && line 1 of field "a"
  put "-- typing over a selection"
  put "abcdef" into field "a"
  select char 2 to 4 of field "a"
  type "XY"
  put field "a"
  undo
  put "undo:" && field "a"
  undo
  put "undo twice:" && field "a"
  put "-- typing, Return, undo"
  put empty into field "a"
  select after field "a"
  type "abc" & return & "de"
  undo
  put "after undo:" && the length of field "a"
  put "-- BackSpace joining paragraphs"
  put "one" & return & "two" into field "a"
  select before line 2 of field "a"
  type numToChar(8)
  put field "a"
  undo
  put "lines after undo:" && the number of lines of field "a"
  put "-- emacs kills"
  set the emacsKeyBindings to true
  put "alpha beta" & return & "gamma" into field "a"
  select before field "a"
  type "k" with controlKey
  type "k" with controlKey
  put "after kills:" && field "a"
  select after field "a"
  type "y" with controlKey
  put "yanked:" && field "a"
  put "alpha" & return & "beta" into field "a"
  select before field "a"
  type "k" with controlKey
  click at 20,18
  select before field "a"
  type "k" with controlKey
  select after field "a"
  type "y" with controlKey
  put "after a click between kills:" && field "a"
  type "a" with controlKey
  type "X"
  put "control-a then X:" && field "a"
  set the emacsKeyBindings to false
  put "-- return and tab messages"
  put "x" into field "a"
  select after field "a"
  type return
  put "length:" && the length of field "a"
  set the script of field "a" to "on returnInField" & return & "put " & quote & "returnInField" & quote & return & "end returnInField"
  type return
  put "length with handler:" && the length of field "a"
  type tab
  put "focused:" && word 1 to 3 of the focusedObject
  type tab with shiftKey
  put "back:" && word 1 to 3 of the focusedObject
  put "-- a locked field"
  set the lockText of field "a" to true
  type "q"
  put "locked:" && field "a"
end startUp

on closeField
  put "closeField" && the short name of the target
end closeField

on exitField
  put "exitField" && the short name of the target
end exitField

on tabKey
  put "tabKey"
  pass tabKey
end tabKey
