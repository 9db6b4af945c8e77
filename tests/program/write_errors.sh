#!/bin/sh
# Failed writes reach the script and the exit status: a write past the file-size limit
# reports "error writing file" at once, however small, and the program goes on;
# output that cannot be written makes the exit status non-zero; a reader that went
# away ends no program by a signal.
#   write_errors.sh <folder of qb>
set -u
qb="$(cd "$1" && pwd)/qb"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
cat > limit.qbs <<'SCRIPT'
on startUp
  open file "small.txt" for write
  write format("%3000s", "x") to file "small.txt"
  put "small write:" && the result
  close file "small.txt"
  put "small close:" && the result
  open file "large.txt" for write
  write format("%100000s", "x") to file "large.txt"
  put "large write:" && the result
  close file "large.txt"
  put "large close:" && the result
  open file "pieces.txt" for write
  repeat with i = 1 to 100
    write format("%99s\n", i) to file "pieces.txt"
    if the result is not empty then exit repeat
  end repeat
  put "pieces written:" && (i - 1) * 100
  close file "pieces.txt"
end startUp
SCRIPT
(ulimit -f 1; exec "$qb" limit.qbs) > out 2> err
status=$?
printf 'small write: error writing file\nsmall close: \nlarge write: error writing file\nlarge close: \n' > expected
# The limit counts blocks of 512 bytes in some shells and of 1024 in others.
printf 'pieces written: 500\n' >> expected
sed 's/^pieces written: 1000$/pieces written: 500/' out > seen
cmp -s expected seen || { echo "under ulimit -f:"; cat out err; failed=1; }
[ $status -eq 0 ] || { echo "under ulimit -f: exit status $status"; failed=1; }

printf 'on startUp\n  put "hello"\nend startUp\n' > hello.qbs
# The write command to standard output tells its script, and the exit status tells too.
printf 'on startUp\n  write "hello" to stdout\n  write the result to stderr\nend startUp\n' > written.qbs
if [ -w /dev/full ]; then
  "$qb" hello.qbs > /dev/full 2> err
  status=$?
  [ $status -ne 0 ] || { echo "output to a full device: exit status 0"; failed=1; }
  "$qb" written.qbs > /dev/full 2> err
  status=$?
  [ $status -ne 0 ] || { echo "written to a full device: exit status 0"; failed=1; }
  [ "$(cat err)" = "error writing file" ] || { echo "written to a full device:"; cat err; failed=1; }
fi

# Much output into a reader that reads nothing and goes.
printf 'on startUp\n  repeat 20000\n    put "a line of output that fills the pipe"\n  end repeat\nend startUp\n' > flood.qbs
# The shell gives no status of the left side of a pipe portably: run it again and
# look at a status file.
( "$qb" flood.qbs 2> err; echo $? > status ) | head -c 10 > /dev/null
status=$(cat status)
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || { echo "output to a closed pipe: exit status $status"; failed=1; }
exit $failed
