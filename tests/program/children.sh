#!/bin/sh
# Child processes of a script: one that ends is reaped while the engine runs, one that
# ignores the request to end is ended by force after "process didn't die", and a script
# that quits with a child, a file and sockets still open leaves no child behind and
# its file written.
#   children.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
# Each child notes its process id; the quick one ends at once, the stubborn one
# ignores SIGTERM and runs until it is killed.
printf '#!/bin/sh\necho $$ > quick.pid\n' > quick.sh
printf '#!/bin/sh\ntrap "" TERM\necho $$ >> stubborn.pids\necho ready\nwhile :; do sleep 1; done\n' > stubborn.sh
chmod +x quick.sh stubborn.sh
cat > children.qbs <<QBS
on startUp
  open process "$work/quick.sh" for neither
  wait 1 second
  put "quick child ended"
  -- The output may be held back: a file tells the test that the wait is over.
  open file "$work/stage" for write
  close file "$work/stage"
  wait 4 seconds
  open process "$work/stubborn.sh" for read
  read from process "$work/stubborn.sh" for 1 line in 5 seconds
  put "child says" && it
  kill process "$work/stubborn.sh"
  put "kill:" && the result
  put "still listed:" && there is a process "$work/stubborn.sh"
  open process "$work/stubborn.sh" for update
  read from process "$work/stubborn.sh" for 1 line in 5 seconds
  put "second child says" && it
  open file "$work/left.txt" for write
  write "written" to file "$work/left.txt"
  -- A port below the ephemeral ones, which client sockets of other tests may hold.
  accept connections on port 27614 with message "gotConnection"
  open socket to "127.0.0.1:27614" with message "connected"
end startUp

on gotConnection pSocket
end gotConnection

on connected pSocket
  put "connected"
  quit
end connected
QBS
PATH="$1:$PATH" qb children.qbs > out 2> err &
pid=$!
failed=0
# While the engine waits, the child that ended must not be left a zombie (kill -0
# still reaches a zombie).
tries=0
while [ ! -f stage ] && [ $tries -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
if [ ! -f quick.pid ]; then
  echo "the quick child did not start"
  failed=1
else
  # A loaded machine may be slow to end the child: looked at for a bounded while.
  tries=0
  while kill -0 "$(cat quick.pid)" 2>/dev/null && [ $tries -lt 30 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  if kill -0 "$(cat quick.pid)" 2>/dev/null; then
    echo "the child that ended was not reaped"
    failed=1
  fi
fi
wait $pid
status=$?
printf 'quick child ended\nchild says ready\nkill: process didn'"'"'t die\nstill listed: false\nsecond child says ready\nconnected\n' > expected_out
cmp -s expected_out out || { echo "standard output:"; cat out; failed=1; }
[ -s err ] && { echo "standard error:"; cat err; failed=1; }
[ $status -eq 0 ] || { echo "exit status $status"; failed=1; }
[ "$(cat left.txt 2>/dev/null)" = "written" ] || { echo "the open file was not written"; failed=1; }
if [ -f stubborn.pids ]; then
  [ "$(wc -l < stubborn.pids)" -eq 2 ] || { echo "expected two stubborn children"; failed=1; }
  while read -r child; do
    if kill -0 "$child" 2>/dev/null; then
      echo "child $child was left running"
      kill -9 "$child"
      failed=1
    fi
  done < stubborn.pids
else
  echo "no stubborn child started"
  failed=1
fi
exit $failed
