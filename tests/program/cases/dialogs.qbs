-- answer and ask: the request in the dialog data with its NUL bytes, the reply of the
-- dialog stack in it, and Cancel (it empty) without a dialog stack of any kind or
-- for a NUL reply.
on startUp
  answer "Q?" with "Yes" or "No" or "Cancel"
  put "no dialog:" && it & "|" & the result
  put "before" into it
  answer file "F?" with "/tmp/a.txt"
  put "no file selector:" && it & "|" & the result
  answer folder "D?"
  put "no folder selector:" && it & "|" & the result
  answer color
  put "no color chooser:" && it & "|" & the result
  ask file "S?" with "b.txt"
  put "no save selector:" && it & "|" & the result
  ask "A?" with "default"
  put "no ask dialog:" && it & "|" & the result
  create stack "Answer Dialog"
  set the script of stack "Answer Dialog" to "on openCard" & cr & "global gReq" & cr & \
      "put the dialogData into gReq" & cr & "set the dialogData to" && quote & "No" & quote & cr & \
      "close this stack" & cr & "end openCard"
  answer plain "Q?" with "Yes" or "No" or "Cancel"
  put it & "|" & the result & "|" & shown()
  answer warning "Hi" titled "T"
  put shown()
  create stack "Ask Dialog"
  set the script of stack "Ask Dialog" to "on openCard" & cr & "global gReq" & cr & \
      "put the dialogData into gReq" & cr & "set the dialogData to numToChar(0)" & cr & \
      "close this stack" & cr & "end openCard"
  ask password clear "Name?" with "bob" titled "Who"
  put it & "|" & the result & "|" & shown()
  ask password "Name?"
  put shown()
  try
    ask "x" with "a" & format("%0259d", 0)
  catch e
    put "260 characters:" && item 1 of e
  end try
  put "dialogData:" && the length of the dialogData
end startUp

-- The last request, its NUL and line-feed bytes made visible.
function shown
  global gReq
  get gReq
  replace numToChar(0) with "<0>" in it
  replace numToChar(10) with "<lf>" in it
  return it
end shown
