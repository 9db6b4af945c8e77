-- Field text through chunks: put, get and delete by line, word and char, text
-- styles of ranges, htmlText, find in its modes, sort, and fields and a scrollbar
-- copied into another stack, saved and opened again.
on startUp
  create field "notes"
  set the rect of field "notes" to 10,10,300,200
  put "alpha beta" & return & "gamma" into field "notes"
  put "-- put, get and delete"
  put "one" & return into line 1 of field "notes"
  put "zero " before word 1 of line 2 of field "notes"
  put " omega" after line 3 of field "notes"
  put field "notes"
  put the number of lines of field "notes" && the number of words of field "notes"
  put "[" & word 2 of line 2 of field "notes" & "]" && char 2 to 3 of line 3 of field "notes"
  delete line 1 of field "notes"
  put field "notes"
  delete char 5 to 6 of field "notes"
  put field "notes"
  put "a" & return & "bc" into field "notes"
  put "chars:" && the number of chars of field "notes" && "last:" && char -1 of field "notes"
  put "-- styles"
  put "plain bold words" into field "notes"
  set the textStyle of word 2 of field "notes" to "bold"
  put the textStyle of word 2 of field "notes" && the textStyle of char 1 to 8 of field "notes"
  set the textSize of word 3 of field "notes" to 18
  set the foreColor of word 1 of field "notes" to "red"
  put the textSize of word 2 to 3 of field "notes" && the foreColor of word 1 to 2 of field "notes"
  put the htmlText of field "notes" into tHtml
  put tHtml
  put "x" into field "notes"
  set the htmlText of field "notes" to tHtml
  put (the htmlText of field "notes" is tHtml) && the textStyle of word 2 of field "notes"
  put "-- find"
  put "sing along" & return & "the ring" into field "notes"
  find "ing"
  put "normal ing: [" & the foundChunk & "]" && the result
  find "sin"
  put "normal sin:" && the foundChunk && the foundText
  find whole "sin"
  put "whole sin:" && the result
  find chars "in"
  put "chars in:" && the foundChunk
  find string "g al"
  put "string:" && the foundChunk
  find empty
  put "empty:" && the result
  put "-- sort"
  put "pear" & return & "10x" & return & "apple" & return & "2" into field "notes"
  set the textStyle of line 3 of field "notes" to "italic"
  sort lines of field "notes"
  put field "notes"
  put "styled line:" && line 3 of field "notes" && the textStyle of line 3 of field "notes"
  sort lines of field "notes" numeric descending
  put field "notes"
  put "b,a,c" into field "notes"
  sort items of field "notes"
  put field "notes"
  put "-- into another stack, saved and opened again"
  put "kept text" into field "notes"
  set the textStyle of word 1 of field "notes" to "italic"
  set the textFont of word 2 of field "notes" to "courier"
  create scrollbar "bar"
  set the endValue of scrollbar "bar" to 200
  set the thumbSize of scrollbar "bar" to 20
  set the thumbPosition of scrollbar "bar" to 40
  put $QBSCRATCH & "/fields.qb" into tFile
  create stack "Fields"
  set the fileName of stack "Fields" to tFile
  copy field "notes" of card 1 of stack (the short name of me) to card 1 of stack "Fields"
  copy scrollbar "bar" of card 1 of stack (the short name of me) to card 1 of stack "Fields"
  put the htmlText of field "notes" of card 1 of stack "Fields"
  save stack "Fields"
  delete stack "Fields"
  go stack tFile
  put the htmlText of field "notes"
  put the thumbPosition of scrollbar "bar" && the thumbSize of scrollbar "bar" && the endValue of scrollbar "bar"
end startUp
