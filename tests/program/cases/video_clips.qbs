-- Video clips: import, their properties through scripts, templateVideoClip, the
-- clipboard, and a stack saved with them.
on startUp
  put $QBSCRATCH into tDir
  put "RIFF" & numToChar(0) & "movie" & numToChar(255) into url ("binfile:" & tDir & "/clip.avi")
  import videoclip from file tDir & "/clip.avi"
  put "imported:" && the number of videoclips && the name of videoclip 1 && the size of videoclip 1
  put "same bytes:" && (videoclip "clip.avi" is url ("binfile:" & tDir & "/clip.avi"))
  set the scale of videoclip 1 to 2.5
  set the frameRate of videoclip 1 to 15
  set the dontRefresh of vc "clip.avi" to true
  put "set:" && the scale of videoclip 1 && the frameRate of videoclip 1 && the dontRefresh of videoclip 1
  put "bad scale:" && errorOf("set the scale of videoclip 1 to" && quoted("huge"))
  put "bad flag:" && errorOf("set the dontRefresh of videoclip 1 to 7")
  put "no such clip:" && errorOf("get the size of videoclip" && quoted("none"))
  put "abc" into videoclip 1
  put "text:" && videoclip 1 && the size of videoclip 1
  put "not a clip:" && errorOf("import videoclip from file" && quoted(tDir & "/none.avi"))
  put "template:" && the scale of templateVideoClip
  set the scale of templateVideoClip to 3
  reset templateVideoClip
  put "reset:" && the scale of templateVideoClip
  copy videoclip 1
  paste
  put "pasted:" && the number of videoclips && the name of videoclip 2 && (the id of videoclip 2 is not the id of videoclip 1)
  save this stack as tDir & "/clips.qb"
  put "saved:" && the result && there is a file (tDir & "/clips.qb")
end startUp

function quoted pText
  return quote & pText & quote
end quoted

function errorOf pStatement
  try
    do pStatement
  catch tError
    return item 1 of line 1 of tError
  end try
  return "no error"
end errorOf
