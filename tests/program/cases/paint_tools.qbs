-- The paint tools on an image, driven by choose, click and drag; each picture is
-- printed a row of characters a line: "." transparent, "#" black, "w" white, "o"
-- any other colour.
on startUp
  set the dragSpeed to 0
  set the grid to false
  set the brushColor to "red"
  create image
  set the rect of image 1 to 10,10,30,22
  choose pencil tool
  drag from 11,11 to 16,11
  click at 28,20
  art "pencil: a drag and a click"
  put "selectedImage:" && (the long id of the selectedImage is the long id of image 1)
  choose eraser tool
  click at 13,11
  art "eraser: its square on the line"
  choose brush tool
  drag from 14,15 to 20,15
  art "brush: its round shape along the drag"
  choose rectangle tool
  drag from 21,12 to 28,18
  choose bucket tool
  click at 24,15
  art "bucket inside a rectangle fills only the inside"
  click at 10,10
  art "bucket on the transparent outside fills that region"

  delete image 1
  try
    get the id of the selectedImage
  catch tError
    put "selectedImage deleted:" && item 1 of line 1 of tError
  end try
  create image
  set the rect of image 1 to 0,0,20,24
  set the slices to 4
  choose line tool
  drag from 1,2 to 11,8 with shiftKey
  art "line at 30 degrees with shift and 4 slices: horizontal"
  set the centered to true
  choose rectangle tool
  drag from 10,10 to 15,20
  art "centered rectangle from 10,10 to 15,20: 5,0 to 15,20"
  set the centered to false
  choose oval tool
  set the filled to true
  drag from 1,12 to 9,20
  art "filled oval"
  set the filled to false
  choose regular polygon tool
  set the polySides to 3
  drag from 5,5 to 9,5
  art "regular triangle about 5,5"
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
