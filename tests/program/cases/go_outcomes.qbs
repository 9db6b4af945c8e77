-- What go says when it finds nothing, the errors of a destination go cannot reach,
-- visual effects queued and taken by the next card change, and pop into a variable.
on startUp
  go card "nowhere"
  put "no card:" && the result
  go back "x"
  put "back:" && the result
  try
    go next stack
  catch e
    put "next stack:" && item 1 of line 1 of e
  end try
  try
    go stack "script" as popup
  catch e
    put "popup:" && item 1 of line 1 of e
  end try
  visual effect dissolve very fast to black
  put "wipe left" into tEffect
  visual effect tEffect
  try
    visual effect (1/0)
  catch e
    put "visual:" && item 1 of line 3 of e
  end try
  go to card 1
  put "went:" && the result
  push card
  pop card into tId
  put "popped:" && word 1 to 2 of tId
end startUp
