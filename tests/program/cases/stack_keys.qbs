-- Keys that no control takes: Return presses the default button, a letter the
-- button of its mnemonic (a disabled or hidden one does not take it), and a
-- deleted default button is forgotten.
on startUp
  set the typingRate to 0
  create button "OK"
  create button "Open"
  set the mnemonic of button "Open" to 2
  -- Neither takes the keyboard focus, which would give it the keys itself.
  set the traversalOn of button "OK" to false
  set the traversalOn of button "Open" to false
  type return
  put "no default yet"
  set the default of button "OK" to true
  create card
  go card 1
  put "default:" && the short name of the defaultButton of this card
  type return
  type "p"
  type "P" with optionKey
  disable button "Open"
  type "p"
  enable button "Open"
  hide button "Open"
  type "p"
  put "disabled and hidden: nothing"
  delete button "OK"
  create button "Other"
  put "after delete:" && the defaultButton of this card
  type return
end startUp

on mouseUp
  put the short name of the target && "pressed"
end mouseUp
