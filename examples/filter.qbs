-- A filter: reads standard input to its end and writes each line with its number,
-- followed by the count of words.
--   build/qb examples/filter.qbs < README.md
on startUp
  read from stdin until empty
  put it into tText
  put 0 into tWords
  put 0 into n
  repeat for each line tLine in tText
    add 1 to n
    add the number of words in tLine to tWords
    put n & ":" && tLine
  end repeat
  put "words:" && tWords
end startUp
