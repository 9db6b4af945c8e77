#!/bin/sh
# Movies played by scripts: a video clip, a movie file and a player of the card,
# through play, prepare, start and stop, with their messages, the temporary file of a
# clip, and the controller bar's time and selection. The movie is one second of ten
# 64 x 48 test pictures and a tone made by the ffmpeg program.
#   video_players.sh <folder of qb>
# Exits 77 (skipped) where ffmpeg is absent or the engine plays no movies.
set -u
command -v ffmpeg > /dev/null 2>&1 || { echo "ffmpeg not found: skipped"; exit 77; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
# The movie's sound goes to ALSA's "null" device where the build has ALSA.
ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=frequency=440:sample_rate=8000 -t 1 \
  -c:v libx264 -qp 0 -threads 1 -c:a aac m.mp4 || exit 2
QB_SOUND_DEVICE=null
export QB_SOUND_DEVICE

cat > probe.qbs << 'SCRIPT'
on startUp
  create player "p"
  set the fileName of player "p" to $1
  start player "p"
  put the result
end startUp
SCRIPT
[ "$(PATH="$1:$PATH" qb probe.qbs "$work/m.mp4")" = "no movie support" ] && { echo "no movie backend: skipped"; exit 77; }

cat > players.qbs << 'SCRIPT'
on startUp
  put $1 into tMovie
  import videoclip from file tMovie
  prepare videoclip "m.mp4"
  put "prepared:" && the number of players && the short name of player 1 && the rect of player 1 && \
      the visible of player 1 && the paused of player 1
  put the fileName of player 1 into tTemp
  put "temp file:" && (there is a file tTemp) && (tTemp is not tMovie)
  play step videoclip "m.mp4"
  play step videoclip "m.mp4"
  put "stepped:" && the currentTime of player 1
  play step back videoclip "m.mp4"
  put "back:" && the currentTime of player 1
  play videoclip "m.mp4"
  wait 1500 milliseconds with messages
  put "ended:" && the number of players && (there is a file tTemp)
  play pause videoclip "m.mp4"
  put "pause after the end:" && the result
  play videoclip tMovie looping at "40,50"
  put "file:" && the short name of player 1 && the loc of player 1 && the looping of player 1
  wait 1500 milliseconds with messages
  put "looping:" && the number of players
  play stop videoclip
  put "stopped:" && the number of players && (there is a file tMovie)
  play videoclip "m.mp4"
  put "playing:" && the visible of player 1 && the paused of player 1
  stop player "m.mp4"
  put "stop player:" && the number of players
  create player "p"
  set the fileName of player "p" to tMovie
  start player "p"
  put "start:" && the paused of player "p"
  stop player "p"
  put "stop:" && the paused of player "p" && the number of players
  play player "p"
  put "play player:" && the paused of player "p"
  play stop player "p"
  put "play stop player:" && the paused of player "p"
  set the showController of player "p" to true
  set the showSelection of player "p" to true
  set the currentTime of player "p" to 0
  put the rect of player "p" into tRect
  put item 4 of tRect - 7 into tBar
  click at (item 3 of tRect - 3), tBar with shiftKey
  put "selected:" && the startTime of player "p" & "," & the endTime of player "p"
  wait 1 second
  click at (item 1 of tRect + 17 + (item 3 of tRect - item 1 of tRect - 19) div 2), tBar
  put "clicked:" && the currentTime of player "p"
end startUp

on playStopped pName
  put "playStopped" && pName && word 1 of the name of the target
end playStopped

on playStarted
  put "playStarted" && the short name of the target
end playStarted

on currentTimeChanged pTime
  put "currentTimeChanged" && pTime
end currentTimeChanged

on selectionChanged
  put "selectionChanged" && the startTime of the target & "," & the endTime of the target
end selectionChanged
SCRIPT

cat > expected << 'OUT'
prepared: 1 m.mp4 96,104,160,152 false true
temp file: true true
stepped: 200
back: 100
playStarted m.mp4
playStopped m.mp4 card
ended: 0 false
pause after the end: videoClip is not playing
file: WORK/m.mp4 40,50 true
playStarted WORK/m.mp4
looping: 1
playStopped WORK/m.mp4 card
stopped: 0 true
playing: true false
playStopped m.mp4 card
stop player: 0
start: false
stop: true 1
play player: false
play stop player: true
selectionChanged 0,980
selected: 0,980
currentTimeChanged 490
clicked: 490
playStarted p
playStarted p
OUT

PATH="$1:$PATH" qb players.qbs "$work/m.mp4" > got 2>&1 || { cat got; echo "qb failed"; exit 1; }
sed "s|$work|WORK|g" got > shown
diff expected shown
