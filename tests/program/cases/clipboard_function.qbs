-- The clipboard function names what the engine's clipboard holds: nothing, the
-- pixels of a paint selection, or objects.
on startUp
  put "at first:" && the clipboard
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
  put "pixels copied:" && the clipboard
  choose browse tool
  create button "b"
  copy button "b"
  put "a button copied:" && the clipboard
end startUp
