-- With -u the script's stack has no window: a click finds none.
on startUp
  try
    click at 10,10
  catch e
    put "click" && item 1 of line 1 of e
  end try
end startUp
