-- The templates that start-up makes: scripts reach them, and reset gives fresh ones;
-- the templates of controls and clips are not there to reset.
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
  try
    reset templatePlayer
  catch e
    put "refused" && item 1 of line 1 of e
  end try
end startUp
