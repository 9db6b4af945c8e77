-- Without a sound device a clip is not heard, but "playStopped" still comes after
-- its duration (2000 bytes of 8-bit mono at 8000 Hz: a quarter of a second), and
-- the master volume reads 0.
on startUp
  put $QBSCRATCH into tDir
  repeat 2000 times
    put "a" after tSamples
  end repeat
  put ".snd" & binaryEncode("NNNNN", 24, 2000, 2, 8000, 1) & tSamples into url ("binfile:" & tDir & "/tone.snd")
  import audioclip from file tDir & "/tone.snd"
  put "template:" && the playLoudness of templateAudioClip
  put the milliseconds into gStart
  play audioclip "tone.snd"
  put "sound:" && the sound
  wait 1 second with messages
end startUp

global gStart
on playStopped pName
  put "stopped:" && pName && (the milliseconds - gStart >= 240)
end playStopped
