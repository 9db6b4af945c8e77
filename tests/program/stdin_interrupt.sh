#!/bin/sh
# Ctrl-C (SIGINT) stops a read of the standard input that waits on a pipe where
# nothing comes: the script ends with an execution error, shutDown still runs, and
# the program ends with status 1 and what it wrote.
#   stdin_interrupt.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'exec 3>&-; rm -rf "$work"' EXIT
cd "$work" || exit 2
printf 'on startUp\n  put "reading"; put empty into url "file:running"\n  read from stdin for 1 line\n  put "read" && it\nend startUp\n\non shutDown\n  put "shut down"\nend shutDown\n' > read.qbs
# A pipe that stays open and silent: this shell holds its writing end.
mkfifo silent || exit 2
exec 3<>silent
PATH="$1:$PATH" qb read.qbs < silent > out 2> err &
pid=$!
tries=0
while [ ! -e running ] && [ $tries -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
# The read is under way once the marker is there; a little more makes sure it waits.
sleep 0.2
kill -INT $pid
# Bounded: a read that goes on waiting is ended by force and fails the test.
tries=0
while kill -0 $pid 2> /dev/null && [ $tries -lt 100 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
kill -0 $pid 2> /dev/null && kill -KILL $pid
wait $pid
status=$?
printf 'reading\nshut down\n' > expected_out
printf 'qb: Script execution error at line 3, column 1\n469,3,1\n240,3,1,startUp\n352,0,0,stack "%s/read.qbs"\n' "$(pwd -P)" > expected_err
failed=0
cmp -s expected_out out || { echo "standard output:"; cat out; failed=1; }
cmp -s expected_err err || { echo "standard error:"; cat err; failed=1; }
[ $status -eq 1 ] || { echo "exit status $status"; failed=1; }
exit $failed
