#!/bin/sh
# Ctrl-C (SIGINT) stops a running script as the interrupt key does: the script ends
# with an execution error, shutDown still runs, and the program ends with status 1.
#   interrupt.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
printf 'on startUp\n  put "looping"; put empty into url "file:running"\n  repeat forever\n    get 1\n  end repeat\nend startUp\n\non shutDown\n  put "shut down"\nend shutDown\n' > loop.qbs
PATH="$1:$PATH" qb loop.qbs > out 2> err &
pid=$!
# The signal goes once the loop runs: the script leaves a marker file just before it
# (its output waits in the buffer until the end). The wait is bounded.
tries=0
while [ ! -e running ] && [ $tries -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
kill -INT $pid
wait $pid
status=$?
printf 'looping\nshut down\n' > expected_out
printf 'qb: Script execution error at line 3, column 1\n487,3,1\n240,3,1,startUp\n352,0,0,stack "%s/loop.qbs"\n' "$(pwd -P)" > expected_err
failed=0
cmp -s expected_out out || { echo "standard output:"; cat out; failed=1; }
cmp -s expected_err err || { echo "standard error:"; cat err; failed=1; }
[ $status -eq 1 ] || { echo "exit status $status"; failed=1; }
exit $failed
