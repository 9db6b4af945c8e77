-- rotate turns the whole image when nothing is selected: the image grows around the
-- turned pixels, undo puts back its pixels and its place and a second undo turns it
-- again; with lockLoc the image keeps its size and the turned pixels are cut.
on startUp
  set the dragSpeed to 0
  set the grid to false
  create image
  set the rect of image 1 to 20,20,28,23
  choose pencil tool
  drag from 20,20 to 27,20
  drag from 20,21 to 20,22
  art "before"
  rotate image 1 by 90
  put "turned:" && the rect of image 1
  art "a quarter turn"
  undo
  put "undone:" && the rect of image 1
  art "undo"
  undo
  put "redone:" && the rect of image 1
  choose browse tool
  delete image 1
  create image
  set the rect of image 1 to 20,20,28,23
  choose pencil tool
  drag from 20,20 to 27,20
  set the lockLoc of image 1 to true
  rotate image 1 by 90
  put "lockLoc:" && the rect of image 1
  art "a quarter turn cut at the edges"
end startUp

on art pLabel
  put pLabel
  put the imageData of image 1 into tData
  put the maskData of image 1 into tMask
  put the width of image 1 into w
  put the height of image 1 into h
  repeat with y = 0 to h - 1
    put empty into tRow
    repeat with x = 0 to w - 1
      put y * w + x into i
      if charToNum(char i + 1 of tMask) = 0 then
        put "." after tRow
      else
        put charToNum(char i * 4 + 1 of tData) + charToNum(char i * 4 + 2 of tData) + charToNum(char i * 4 + 3 of tData) into tSum
        if tSum = 0 then put "#" after tRow
        else if tSum = 765 then put "w" after tRow
        else put "o" after tRow
      end if
    end repeat
    put tRow
  end repeat
end art
