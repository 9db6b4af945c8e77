-- Choosing a tool: by its word, by a text, and the newTool message a change sends.
on startUp
  put the tool
  choose the pointer tool
  put the tool
  choose pointer
  set the tool to "round rect"
  put the tool
  choose browse
  put the tool
  try
    choose "Browse"
  catch e
    put "refused" && item 1 of line 1 of e
  end try
end startUp

on newTool which
  put "newTool" && which
end newTool
