#!/bin/sh
# Reads of a mapped file of zeros by a delimiter of several bytes and by words take
# time in proportion to the file: the suite's time-out ends a run that does not.
#   zero_reads.sh <folder of qb>
set -u
qb="$(cd "$1" && pwd)/qb"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
# A sparse file: its zeros take no room.
truncate -s 64M zeros || exit 2
cat > reads.qbs <<'SCRIPT'
on startUp
  open file "zeros" for binary read
  read from file "zeros" until "zz"
  put the number of chars in it && the result
  read from file "zeros" at 1 for 1 word
  put the number of chars in it && the result
  read from file "zeros" at 1 until return
  put the number of chars in it && the result
  close file "zeros"
end startUp
SCRIPT
printf '67108864 eof\n67108864 eof\n67108864 eof\n' > expected
failed=0
"$qb" reads.qbs > out 2> err
cmp -s expected out || { cat out err; failed=1; }
exit $failed
