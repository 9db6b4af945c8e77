-- import stack opens a HyperCard stack as an engine stack, whatever the default
-- stack's cantModify says; a file that holds none gives error 262 and opens nothing.
on startUp
  put "../../import/hypercard/reader/stacks/" into tDir
  -- Nothing is drawn while the stacks open.
  lock screen
  set the cantModify of this stack to true
  import stack from file tDir & "TestButtonProperties.stack"
  put "result:" && the result
  put "open:" && ("TestButtonProperties.stack" is among the lines of the openStacks)
  put "cards:" && the number of cards of stack "TestButtonProperties.stack"
  put "hcStack:" && the hcStack of stack "TestButtonProperties.stack"
  put "log:" && the hcImportStat
  set the defaultStack to "TestButtonProperties.stack"
  go to card 2
  put "popup:" && the style of bg button 1 && the menuHistory of bg button 1 && the label of bg button 1
  go to card 1
  put "disabled:" && the disabled of bg button 2 && "visible:" && the visible of bg button 3
  put "family:" && the family of bg button 5 && the autoHilite of bg button 5
  import stack from file tDir & "TestManyCards.stack"
  put "many:" && the number of cards of stack "TestManyCards.stack" && the short id of card 1 of stack "TestManyCards.stack"
  put "not a stack:" && errorOf("import stack from file" && quoted(tDir & "README.md"))
  put "open stacks:" && the number of lines of the openStacks
end startUp

function quoted pText
  return quote & pText & quote
end quoted

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
