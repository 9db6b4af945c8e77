-- A visual effect with a sound starts the sound as it plays: an audio clip of the
-- stack by name, or a sound file; one that cannot be found is skipped. Without a
-- sound device "playStopped" tells that it was started.
on startUp
  put $QBSCRATCH into tDir
  repeat 2000 times
    put "a" after tSamples
  end repeat
  put ".snd" & binaryEncode("NNNNN", 24, 2000, 2, 8000, 1) & tSamples into tSound
  put tSound into url ("binfile:" & tDir & "/clip.snd")
  put tSound into url ("binfile:" & tDir & "/file.snd")
  import audioclip from file tDir & "/clip.snd"
  create card
  go card 1
  visual effect wipe right very fast with sound "clip.snd"
  go card 2
  wait 500 milliseconds with messages
  visual effect dissolve very fast with sound (tDir & "/file.snd")
  go card 1
  wait 500 milliseconds with messages
  visual effect iris open very fast with sound "no such sound"
  go card 2
  wait 500 milliseconds with messages
  put "a sound not found is skipped: on card" && the number of this card
end startUp

on playStopped pName
  put "played:" && pName
end playStopped
