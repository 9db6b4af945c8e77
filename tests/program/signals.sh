#!/bin/sh
# User signals 1 and 2 reach the current card as the "signal" message, each one
# counted; SIGTERM ends the program after it wrote out all the script put. What the
# script puts reaches the file as soon as the engine waits.
#   signals.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
cat > server.qbs <<'SCRIPT'
on startUp
  put "ready"
  -- A message far ahead keeps the engine waiting.
  send "never" to me in 600 seconds
end startUp

on signal pWhich
  put "signal" && pWhich
end signal

on shutDown
  put "shut down"
end shutDown
SCRIPT
: > out
PATH="$1:$PATH" qb server.qbs > out 2> err &
pid=$!
# Waits (bounded) until the output holds `lines` lines.
wait_for_lines() {
  tries=0
  while [ "$(wc -l < out)" -lt "$1" ] && [ $tries -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
}
wait_for_lines 1
kill -USR1 $pid
wait_for_lines 2
kill -USR2 $pid
wait_for_lines 3
kill -USR1 $pid
wait_for_lines 4
kill -TERM $pid
wait $pid
status=$?
printf 'ready\nsignal 1\nsignal 2\nsignal 1\n' > expected_out
failed=0
cmp -s expected_out out || { echo "standard output:"; cat out; failed=1; }
[ -s err ] && { echo "standard error:"; cat err; failed=1; }
# Ended by SIGTERM, as the shell reports it.
[ $status -eq 143 ] || { echo "exit status $status"; failed=1; }
exit $failed
