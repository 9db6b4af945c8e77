-- What the drawing display tells scripts: its fonts and the beep's settings.
on startUp
  put "DejaVu Sans" is among the lines of the fontNames
  put fontSizes("DejaVu Serif")
  put fontStyles("DejaVu Sans Mono", 12)
  try
    get fontStyles("DejaVu Sans", "big")
  catch e
    put "fontStyles size" && item 1 of line 2 of e
  end try
  put the beepLoudness & "," & the beepPitch & "," & the beepDuration
  set the beepLoudness to 5
  set the beepPitch to 880
  set the beepDuration to 250
  put the beepLoudness & "," & the beepPitch & "," & the beepDuration
  set the beepPitch to -1
  set the beepDuration to -1
  put the beepPitch & "," & the beepDuration
  set the beepPitch to 100000
  put the beepPitch
end startUp
