-- Audio clips: import, their properties through scripts, templateAudioClip, play
-- with its "playStopped" and the sound function, and a stack saved and read back.
-- The sound goes to ALSA's null device where the engine plays through ALSA.
on startUp
  put $QBSCRATCH into tDir
  put ".snd" & binaryEncode("NNNNN", 24, 4, 3, 8000, 1) & "abcd" into url ("binfile:" & tDir & "/beep.snd")
  import audioclip from file tDir & "/beep.snd"
  put "imported:" && the number of audioclips && the name of audioclip 1 && the size of audioclip 1
  set the playLoudness of audioclip 1 to 250
  put "loud:" && the playLoudness of audioclip 1
  set the playLoudness of audioclip "beep.snd" to -3
  put "quiet:" && the playLoudness of audioclip 1
  put "bad loudness:" && errorOf("set the playLoudness of audioclip 1 to" && quoted("loud"))
  set the playDestination of ac 1 to "EXTERNAL"
  put "destination:" && the playDestination of ac 1
  put "not a sound:" && errorOf("import audioclip from file" && quoted(tDir & "/none.wav"))
  play audioclip "beep.snd"
  wait 1 second with messages
  put "sound:" && the sound
  put "hello" into url ("binfile:" & tDir & "/words.txt")
  play tDir & "/words.txt"
  wait 1 second with messages
  put empty into url ("binfile:" & tDir & "/empty.wav")
  put "unreadable:" && errorOf("play" && quoted(tDir & "/empty.wav"))
  play ("file:" & tDir & "/none.wav")
  put "no data:" && the result
  save this stack as tDir & "/sounds.qb"
  put "saved:" && the result && there is a file (tDir & "/sounds.qb")
end startUp

on playStopped pName
  put "stopped:" && pName
end playStopped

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
