-- show and hide: objects (with a new place, with an effect clause), a number of
-- cards, all cards, the errors of their execution, the pictures of cards and
-- backgrounds, groups, the title bar and the card window.
on startUp
  create button "b"
  hide button "b"
  put "hidden:" && the visible of button "b"
  show button "b" at 50,60
  put "shown:" && the visible of button "b" && the loc of button "b"
  put the milliseconds into tStart
  hide button "b" with visual effect dissolve very fast
  put "effect:" && the visible of button "b" && (the milliseconds - tStart >= 400)
  lock screen
  put the milliseconds into tStart
  show button "b" with visual effect wipe right very fast
  put "locked:" && the visible of button "b" && (the milliseconds - tStart < 400)
  put the milliseconds into tStart
  unlock screen
  put "at the unlock:" && (the milliseconds - tStart >= 400)
  -- An unlock whose effect fails still unlocks, and the handler goes on.
  lock screen
  unlock screen with visual effect (1/0)
  put "bad unlock effect:" && the lockScreen
  try
    hide button "b" with visual effect (1/0)
  catch e
    put "bad effect:" && (cr & "244," is in cr & e) && the visible of button "b"
  end try
  try
    show button "b" with visual effect (1/0)
  catch e
    put "bad show effect:" && (cr & "542," is in cr & e)
  end try
  create card "two"
  create card "three"
  go card 1
  show 2 cards
  put "2 cards:" && the number of this card
  show all cards
  put "all cards:" && the number of this card
  try
    show button "nope"
  catch e
    put "no object:" && item 1 of e
  end try
  try
    hide button "nope"
  catch e
    put "hide no object:" && item 1 of e
  end try
  go card 1
  try
    show button "b" at "x"
  catch e
    put "not a point:" && item 1 to 3 of e
  end try
  try
    show "x" cards
  catch e
    put "count:" && item 1 of e
  end try
  -- The picture of a card is its lowest image of its own, a background's the lowest
  -- image in it; another image is left alone.
  go card 1
  create image "pic"
  create image "upper"
  create image "bgpic"
  group image "bgpic"
  hide card picture
  put "card picture:" && the visible of image "pic" && the visible of image "upper"
  show picture of this card
  put "picture of card:" && the visible of image "pic"
  hide background picture
  put "background picture:" && the visible of image "bgpic" && the visible of image "pic"
  show bg picture
  put "shown again:" && the visible of image "bgpic"
  hide group 1
  go card 2
  hide card picture
  put "no picture:" && the number of this card
  go card 1
  -- Groups: their text underline, the underlineLinks of the engine.
  hide groups
  put "hide groups:" && the underlineLinks
  show groups
  put "show groups:" && the underlineLinks
  -- The title bar and the window of the default stack.
  hide titlebar
  put "hide titlebar:" && the decorations of this stack
  show titlebar
  put "show titlebar:" && the decorations of this stack
  hide card window
  put "hide card window:" && the visible of this stack
  show background window
  put "show background window:" && the visible of this stack
end startUp
