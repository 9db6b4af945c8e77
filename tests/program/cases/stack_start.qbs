-- A script's stack from the start: its first card, shown in its window (so it is
-- the one recent card), the stack file type, and what go says of a stack that is
-- nowhere.
on startUp
  put "cards:" && the number of cards
  put "card ids:" && the cardIds of this stack
  put "recent cards:" && the number of lines of the recentCards of this stack
  put "recent names:" && the recentNames of this stack
  put "stack file type:" && the stackFileType
  go stack "NoSuchStack"
  put "go to no stack:" && the result
end startUp
