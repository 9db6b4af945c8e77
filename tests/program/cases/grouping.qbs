-- ungroup puts a group's controls on the card, selected; place shows a group on
-- another card as a background; group gathers controls; define and grab of a
-- button; compact keeps what the cards hold; their errors.
on startUp
  create group "g"
  create button "a" in group "g"
  create button "b" in group "g"
  put "before:" && the number of groups && the number of buttons
  ungroup group "g"
  put "ungrouped:" && the number of groups && the number of buttons && the owner of button "a"
  create invisible group "bg"
  create card "two"
  place background "bg" onto card "two"
  put "placed:" && the backgroundBehavior of background "bg" && the number of groups
  try
    place background "bg" onto card "two"
  catch e
    put "twice:" && item 1 of e
  end try
  go card 1
  try
    place button "a" onto card "two"
  catch e
    put "not a group:" && item 1 of e
  end try
  try
    place background "bg" onto button "a"
  catch e
    put "not a card:" && item 1 of e
  end try
  try
    ungroup button "a"
  catch e
    put "ungroup a button:" && item 1 of e
  end try
  try
    ungroup group "nope"
  catch e
    put "ungroup nothing:" && item 1 of e
  end try
  group button "a" and button "b"
  put "grouped:" && the number of groups && the owner of button "a" && the owner of button "b"
  try
    group this card
  catch e
    put "group a card:" && item 1 of e
  end try
  define myFlag of button "a"
  undefine myFlag of button "a"
  grab button "a"
  put "grabbed:" && the loc of button "a"
  try
    grab this card
  catch e
    put "grab a card:" && item 1 of e
  end try
  compact this stack
  put "compacted:" && the number of groups
  try
    compact button "a"
  catch e
    put "compact a button:" && item 1 of e
  end try
  -- Groups cannot draw themselves yet: the window is left with none shown.
  repeat with i = 1 to the number of groups
    hide group i
  end repeat
end startUp
