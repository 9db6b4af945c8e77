-- import brings image files and snapshots of the screen in as new images; export
-- writes an image as PNG, GIF, JPEG or PPM with a PBM mask, to a file or a
-- container, and a file it could not finish is not left behind.
on startUp
  put $QBSCRATCH into tDir
  put "export without an image:" && errorOf("export paint to file" && quoted(tDir & "/none.ppm"))
  -- A picture of 4 x 3 pixels, each of its own colour.
  put "P6" & numToChar(10) & "4 3" & numToChar(10) & "255" & numToChar(10) into tPpm
  repeat with i = 1 to 12
    put numToChar(i * 20) & numToChar(255 - i * 20) & numToChar((i * 37) mod 256) after tPpm
  end repeat
  put tPpm into url ("binfile:" & tDir & "/card.ppm")
  import paint from file tDir & "/card.ppm"
  put "imported:" && the number of images && the width of image 1 & "x" & the height of image 1
  -- Each format, read back by the engine, gives the same pixels (JPEG only its size).
  repeat for each item tFormat in "png,gif,ppm"
    put tDir & "/card." & tFormat into tFile
    do "export image 1 to file tFile as" && tFormat
    do "import" && tFormat && "from file tFile"
    put tFormat & ":" && (the imageData of last image is the imageData of image 1)
  end repeat
  export image 1 to file tDir & "/card.jpg" as jpeg
  import jpeg from file tDir & "/card.jpg"
  put "jpeg:" && the width of last image & "x" & the height of last image
  -- Without "as" an image is written as PPM, its mask as PBM.
  export image 1 to file tDir & "/plain" with mask tDir & "/plain.pbm"
  put "plain:" && line 1 of url ("binfile:" & tDir & "/plain") && line 1 of url ("binfile:" & tDir & "/plain.pbm")
  export image 1 to tData as png
  put "into a container:" && char 2 to 4 of tData
  put "unwritable:" && errorOf("export image 1 to file" && quoted("/nonexistent/x.png") && "as png")
  put "full:" && errorOf("export image 1 to file" && quoted("/dev/full") && "as png") && (there is a file "/dev/full")
  put "hello" into url ("file:" & tDir & "/text.txt")
  put "text as gif:" && errorOf("import gif from file" && quoted(tDir & "/text.txt"))
  put "text as stack:" && errorOf("import stack from file" && quoted(tDir & "/text.txt"))
  put "missing file:" && errorOf("import png from file" && quoted(tDir & "/none.png"))
  put "bad mask:" && errorOf("import paint from file" && quoted(tDir & "/card.ppm") && "with mask" && quoted(tDir & "/none.pbm"))
  put "images:" && the number of images
  -- A snapshot of the screen exported as PNG keeps every pixel.
  get the rect of this stack
  import snapshot from rect (item 1 of it + 3 & "," & item 2 of it + 4 & "," & item 1 of it + 23 & "," & item 2 of it + 14)
  put "snapshot:" && the result & the width of last image & "x" & the height of last image
  put the number of images into tShot
  export image tShot to file tDir & "/shot.png" as png
  import png from file tDir & "/shot.png"
  put "snapshot as png:" && (the imageData of last image is the imageData of image tShot)
  import snapshot
  put "snapshot without a rectangle:" && the result
  put "bad rectangle:" && errorOf("import snapshot from rect " & quote & "1,2" & quote)
  set the cantModify of this stack to true
  put "cantModify:" && errorOf("import png from file" && quoted(tDir & "/shot.png"))
  put "files:" && the number of lines of shell("ls " & quote & tDir & quote)
end startUp

function quoted pText
  return quote & pText & quote
end quoted

function errorOf pStatement
  try
    do pStatement
  catch e
    return item 1 of line 1 of e
  end try
  return "no error"
end errorOf
