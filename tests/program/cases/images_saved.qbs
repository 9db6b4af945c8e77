-- Images of every format the engine reads are imported, keep their stored form and
-- their properties through a stack file saved and opened again, and export the same
-- pixels afterwards.
on startUp
  put $QBSCRATCH into tDir
  put numToChar(10) into lf
  put "P6" & lf & "4 3" & lf & "255" & lf into tPpm
  repeat with i = 1 to 12
    put numToChar(i * 20) & numToChar(255 - i * 20) & numToChar((i * 37) mod 256) after tPpm
  end repeat
  put tPpm into url ("binfile:" & tDir & "/pic.ppm")
  put "/* XPM */" & lf & "static char * x[] = {" & lf & quote & "3 2 2 1" & quote & "," & lf & \
      quote & "a c red" & quote & "," & lf & quote & "b c None" & quote & "," & lf & \
      quote & "aba" & quote & "," & lf & quote & "bab" & quote & "};" & lf into url ("binfile:" & tDir & "/pic.xpm")
  put "#define i_width 9" & lf & "#define i_height 2" & lf & \
      "static char i_bits[] = {0x01,0xff,0x80,0x00};" & lf into url ("binfile:" & tDir & "/pic.xbm")
  -- A BMP of 2 x 1 pixels of 24 bits: blue, then white.
  put "BM" & le32(62) & le32(0) & le32(54) & le32(40) & le32(2) & le32(1) & le16(1) & le16(24) & \
      le32(0) & le32(8) & le32(0) & le32(0) & le32(0) & le32(0) & \
      numToChar(255) & numToChar(0) & numToChar(0) & numToChar(255) & numToChar(255) & numToChar(255) & \
      numToChar(0) & numToChar(0) into url ("binfile:" & tDir & "/pic.bmp")
  import paint from file tDir & "/pic.ppm"
  repeat for each item tFormat in "png,gif,jpeg"
    put tDir & "/pic." & tFormat into tFile
    do "export image 1 to file tFile as" && tFormat
  end repeat
  create stack "Pictures"
  set the fileName of stack "Pictures" to tDir & "/pictures.qb"
  go stack "Pictures"
  put "ppm,png,gif,jpeg,xpm,xbm,bmp" into tFormats
  repeat for each item tFormat in tFormats
    import paint from file tDir & "/pic." & tFormat
    set the name of last image to tFormat
  end repeat
  set the blendLevel of image "png" to 30
  set the hotSpot of image "gif" to "2,3"
  set the angle of image "ppm" to 90
  put "before:" && report(tFormats)
  repeat for each item tFormat in tFormats
    put the imageData of image tFormat into tData[tFormat]
    put the maskData of image tFormat into tMask[tFormat]
  end repeat
  save stack "Pictures"
  delete stack "Pictures"
  go stack (tDir & "/pictures.qb")
  put "after:" && report(tFormats)
  repeat for each item tFormat in tFormats
    put tFormat & ":" && (the imageData of image tFormat is tData[tFormat]) && \
        (the maskData of image tFormat is tMask[tFormat])
  end repeat
  put "ink:" && the ink of image "png" && the blendLevel of image "png" && "hot spot:" && the hotSpot of image "gif" && \
      "angle:" && the angle of image "ppm"
  export image "gif" to file tDir & "/again.gif" as gif
  import gif from file tDir & "/again.gif"
  put "exported again:" && (the imageData of last image is the imageData of image "gif")
end startUp

-- The stored form, pixel size and rectangle of each image.
function report pFormats
  repeat for each item tFormat in pFormats
    put tFormat & "=" & the paintCompression of image tFormat & "," & \
        the formattedWidth of image tFormat & "x" & the formattedHeight of image tFormat & \
        "," & the width of image tFormat & "x" & the height of image tFormat & " " after tReport
  end repeat
  return word 1 to -1 of tReport
end report

function le16 pValue
  return numToChar(pValue mod 256) & numToChar(pValue div 256)
end le16

function le32 pValue
  return le16(pValue mod 65536) & le16(pValue div 65536)
end le32
