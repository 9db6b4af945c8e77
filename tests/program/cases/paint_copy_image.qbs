-- An image copied while it holds the paint selection gives only the selected pixels:
-- "." transparent, "#" black, "w" white.
on startUp
  set the dragSpeed to 0
  set the grid to false
  create image
  set the rect of image 1 to 10,10,18,14
  -- Left half black, right half white.
  choose pencil tool
  repeat with y = 10 to 13
    drag from 10,y to 13,y
  end repeat
  set the penColor to white
  repeat with y = 10 to 13
    drag from 14,y to 17,y
  end repeat
  set the penColor to black
  art 1
  choose select tool
  drag from 12,10 to 17,13
  copy image 1
  put "the image keeps its pixels"
  art 1
  choose browse tool
  paste
  put "pasted: the selection's rectangle, the hot spot at its centre:" && the rect of last image && the hotSpot of last image
  art the number of images
  delete last image
  choose select tool
  drag from 11,11 to 15,14
  drag from 12,12 to 14,11
  copy image 1
  put "a selection moved floats: its pixels are copied, with the place it left"
  art 1
  choose browse tool
  paste
  put "pasted:" && the rect of last image
  art the number of images
end startUp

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
