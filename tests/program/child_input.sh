#!/bin/sh
# A write to a child that never reads its input waits without holding the engine in
# the system: the interrupt key (SIGINT) stops it with an execution error, shutDown
# still runs, and the child is ended when the program ends.
#   child_input.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
printf '#!/bin/sh\necho $$ > deaf.pid\nwhile :; do sleep 1; done\n' > deaf.sh
chmod +x deaf.sh
cat > input.qbs <<QBS
on startUp
  open process "$work/deaf.sh" for write
  put "x" into tBlock
  repeat 20 times
    put tBlock after tBlock
  end repeat
  -- The output may be held back: a file tells the test that the write begins.
  open file "$work/stage" for write
  close file "$work/stage"
  write tBlock to process "$work/deaf.sh"
  put "not reached"
end startUp

on shutDown
  put "shut down"
end shutDown
QBS
PATH="$1:$PATH" qb input.qbs > out 2> err &
pid=$!
tries=0
while [ ! -f stage ] && [ $tries -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
# The write has a megabyte for a pipe that holds far less: it is waiting now.
sleep 0.5
kill -INT $pid
wait $pid
status=$?
printf 'shut down\n' > expected_out
printf 'qb: Script execution error at line 10, column 1\n537,10,1\n240,10,1,startUp\n352,0,0,stack "%s/input.qbs"\n' "$(pwd -P)" > expected_err
failed=0
cmp -s expected_out out || { echo "standard output:"; cat out; failed=1; }
cmp -s expected_err err || { echo "standard error:"; cat err; failed=1; }
[ $status -eq 1 ] || { echo "exit status $status"; failed=1; }
if [ -f deaf.pid ] && kill -0 "$(cat deaf.pid)" 2>/dev/null; then
  echo "the child was left running"
  kill -9 "$(cat deaf.pid)"
  failed=1
fi
exit $failed
