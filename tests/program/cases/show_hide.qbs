-- show and hide: objects (with a new place, with an effect clause), a number of
-- cards, all cards, and the errors of their execution.
on startUp
  create button "b"
  hide button "b"
  put "hidden:" && the visible of button "b"
  show button "b" at 50,60
  put "shown:" && the visible of button "b" && the loc of button "b"
  hide button "b" with visual effect dissolve
  put "effect:" && the visible of button "b"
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
end startUp
