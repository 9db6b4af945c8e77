-- import eps reads a PostScript file into a new EPS object on the current card,
-- named after the file, sized from its bounding box.
on startUp
  put $QBSCRATCH & "/picture.eps" into tFile
  put "%!PS-Adobe-3.0 EPSF-3.0" & return & "%%BoundingBox: 0 0 100 50" & return & \
      "newpath 0 0 moveto 100 50 lineto stroke" & return & "%%EOF" & return into url ("file:" & tFile)
  import eps from file tFile
  put "imported:" && the number of epss && the short name of eps 1 && (the width of eps 1 > 0)
  put "missing:" && errorOf("import eps from file" && quote & $QBSCRATCH & "/none.eps" & quote)
  set the cantModify of this stack to true
  put "cantModify:" && errorOf("import eps from file" && quote & tFile & quote)
end startUp

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
