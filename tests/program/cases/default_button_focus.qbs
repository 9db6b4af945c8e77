-- The default button follows the keyboard focus: a push button with the focus is
-- what the card's default button names, a field gives it back to the declared one;
-- Tab moves the focus on from a button as from a field.
on startUp
  set the typingRate to 0
  create button "OK"
  set the rect of button "OK" to 10,10,90,30
  create button "Cancel"
  set the rect of button "Cancel" to 100,10,180,30
  create field "Name"
  set the rect of field "Name" to 10,50,180,70
  set the default of button "OK" to true
  create card
  go card 1
  put "declared:" && the short name of the defaultButton of this card
  repeat 4
    type tab
    put "focus" && the short name of the focusedObject & ", default" && the short name of the defaultButton of this card
  end repeat
  type tab with shiftKey
  put "back to" && the short name of the focusedObject & ", default" && the short name of the defaultButton of this card
  type return
end startUp

on mouseUp
  put the short name of the target && "pressed"
end mouseUp
