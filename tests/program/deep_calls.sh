#!/bin/sh
# Deep recursion ends with the recursion error, never a crash: recursionLimit is
# capped at the machine stack the program has, under any stack size; and a handler
# nested past 65,536 calls of itself keeps every call's parameters.
#   deep_calls.sh <folder of qb>
set -u
qb="$(cd "$1" && pwd)/qb"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
printf 'on startUp\n  set the recursionLimit to 4000000000\n  put the recursionLimit < 4000000000\n  put plunge(0)\nend startUp\n\nfunction plunge n\n  return plunge(n + 1)\nend plunge\n' > plunge.qbs
for size in 1024 8192 65536; do
  (ulimit -s $size; exec "$qb" plunge.qbs) > out 2> err
  status=$?
  printf 'true\n' > expected
  cmp -s expected out || { echo "stack $size KB: output"; cat out; failed=1; }
  grep -q "Script execution error at line 8" err || { echo "stack $size KB: standard error"; cat err; failed=1; }
  [ $status -lt 128 ] || { echo "stack $size KB: ended by signal $((status - 128))"; failed=1; }
done
printf 'on startUp\n  set the recursionLimit to 4000000000\n  put depth(70000)\nend startUp\n\nfunction depth n\n  if n = 0 then return 0\n  get depth(n - 1)\n  if n is empty then return "lost"\n  return it + 1\nend depth\n' > depth.qbs
if (ulimit -s unlimited) 2> /dev/null; then
  (ulimit -s unlimited; exec "$qb" depth.qbs) > out 2> err
  printf '70000\n' > expected
  cmp -s expected out || { echo "70,000 nested calls:"; cat out err; failed=1; }
fi
exit $failed
