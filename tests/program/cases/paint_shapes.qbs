-- The brush, eraser and spray take their shapes from images by id; reset paint
-- gives the engine's own back. A card's colour is drawn by its stack.
on startUp
  set the dragSpeed to 0
  set the grid to false
  put "at start:" && the brush && the eraser && the spray
  create image
  set the rect of image 1 to 0,0,3,2
  choose pencil tool
  drag from 0,0 to 2,0
  drag from 0,1 to 2,1
  choose browse tool
  set the maskData of image 1 to numToChar(255) & numToChar(0) & numToChar(255) & numToChar(255) & numToChar(0) & numToChar(255)
  put the id of image 1 into tShape
  set the brush to tShape
  put "the brush is the image's id:" && (the brush = tShape)
  put "no such image:" && errorOf("set the brush to 99999") && the brush
  put "not a number:" && errorOf("set the eraser to" && quote & "x" & quote)
  create image
  set the rect of image 2 to 10,10,20,16
  choose brush tool
  set the brushColor to black
  click at 14,12
  art 2
  reset paint
  put "reset paint:" && the brush && the eraser && the spray
  set the backgroundColor of this card to red
  put "a card's colour:" && the backgroundColor of this card
end startUp
function errorOf pStatement
  try
    do pStatement
  catch e
    return "error" && item 1 of line 1 of e
  end try
  return "ok"
end errorOf

on art pNumber
  put the imageData of image pNumber into tData
  put the maskData of image pNumber into tMask
  put the width of image pNumber into w
  put the height of image pNumber into h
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
