-- Reads of the standard input, which the test gives: lines, items, words, a
-- delimiter, and the rest up to the end.
on startUp
  read from stdin for 1 line
  tell "1 line", it, the result
  read from stdin for 1 item
  tell "1 item", it, the result
  read from stdin for 2 words
  tell "2 words", it, the result
  read from stdin for 1 line
  tell "the line end after them", it, the result
  read from stdin until "h"
  tell "until h", it, the result
  read from stdin for 3 chars
  tell "3 chars", it, the result
  read from stdin until empty
  tell "until empty", it, the result
  read from stdin for 1 line
  tell "after the end", it, the result
end startUp

on tell pStep, pValue, pResult
  put pStep & ": [" & pValue & "] " & pResult
end tell
