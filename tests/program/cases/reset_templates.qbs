-- The templates that start-up makes: scripts reach them, and reset gives fresh ones,
-- the player's too.
on startUp
  set the name of templateCard to "Plan"
  put the short name of the templateCard
  reset templateCard
  put the short name of templateCard is "Plan"
  set the name of templateStack to "Draft"
  reset the templateStack
  put the short name of templateStack is "Draft"
  set the lineSize to 4
  reset paint
  put the lineSize && the penColor && the brushColor
  set the playRate of templatePlayer to 2
  reset templatePlayer
  put "player rate" && the playRate of templatePlayer
end startUp
