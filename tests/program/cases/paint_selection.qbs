-- The select tool and the paint-edit commands on an image: "." transparent, "#"
-- black, "w" white, "o" any other colour.
on startUp
  set the dragSpeed to 0
  set the grid to false
  put "flip, rotate and crop with nothing being edited:" && errorOf("flip horizontal") && errorOf("rotate by 720") && errorOf("crop to 0,0,5,5")
  create image
  set the rect of image 1 to 0,0,12,8
  choose pencil tool
  drag from 1,1 to 4,1
  drag from 1,2 to 1,3
  choose select tool
  drag from 0,0 to 2,10
  drag from 1,1 to 7,4
  art "a marquee under 3 pixels wide is dropped: the drag after it moves nothing"
  drag from 0,0 to 6,5
  drag from 2,2 to 7,4 with controlKey
  art "a selection dragged with control leaves its pixels"
  drag from 0,0 to 6,5
  drag from 2,2 to 7,4
  art "without control the place it leaves is transparent"
  choose pencil tool
  flip image 1 horizontal
  put "the tool after flip of an image:" && the tool
  art "flip image horizontal"
  rotate by -270
  art "rotate by -270: a quarter turn of the selection"
  click at 0,0
  put "a click outside gives back the tool:" && the tool
  choose browse tool
  put "rotate by 0:" && errorOf("rotate image 1 by 0")
  crop image 1 to 2,1,8,5
  put "cropped:" && the rect of image 1
  art "crop keeps the pixels in place"
  crop image 1 to 4,4,4,4
  put "crop to nothing:" && the rect of image 1
  put "no such image:" && errorOf("flip image 9 left") && errorOf("rotate image 9 by 1") && errorOf("crop image 9 to 1,1,2,2")
  put "not a rectangle:" && errorOf("crop image 1 to 1,2")
  put "not an angle:" && errorOf("rotate image 1 by" && quote & "x" & quote)
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    return "error" && item 1 of line 1 of e && item 1 of line 2 of e
  end try
  return "ok"
end errorOf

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
