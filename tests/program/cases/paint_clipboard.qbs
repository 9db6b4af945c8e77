-- Cut, copy, paste and delete of the paint selection: "." transparent, "#" black.
on startUp
  set the dragSpeed to 0
  set the grid to false
  create image
  set the rect of image 1 to 0,0,10,6
  choose pencil tool
  drag from 1,1 to 3,1
  drag from 1,2 to 1,3
  choose select tool
  drag from 0,0 to 5,5
  copy
  put "copied, the image keeps its pixels; the clipboard holds an image"
  art 1
  paste
  put "paste floats the copy in the middle of the image under the select tool:" && the tool && (it is the long id of image 1)
  art 1
  click at 9,5
  choose select tool
  drag from 0,0 to 5,5
  cut
  put "cut leaves the place transparent"
  art 1
  choose pencil tool
  paste
  put "pasted again:" && the tool
  art 1
  click at 9,5
  put "a click outside gives back the tool:" && the tool
  choose select tool
  drag from 3,1 to 7,5
  delete
  put "delete clears the selected pixels"
  art 1
  put "copy with nothing selected leaves the clipboard:" && errorOf("copy")
  new card
  choose select tool
  paste
  put "a paste on a card without an image makes one over the card:" && the number of images && (the rect of image 1 = the rect of this card)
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
