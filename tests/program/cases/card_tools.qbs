-- Tools on the bare card: the dropper takes the colour under the pointer as the
-- pen colour and tells the card "colorChanged"; a paint tool on a card without an
-- image paints on a new one over the whole card, and the next stroke on that one.
on startUp
  set the backColor of this card to "200,0,0"
  choose dropper tool
  click at 50,50
  put "pen:" && the penColor
  choose pencil tool
  drag from 10,10 to 60,60
  put "images:" && the number of images && "covering" && (the rect of image 1 is the rect of this card)
  drag from 20,10 to 80,60
  put "images after a second stroke:" && the number of images
end startUp

on colorChanged
  put "colorChanged"
end colorChanged
