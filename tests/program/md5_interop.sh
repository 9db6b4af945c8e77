#!/bin/sh
# md5Digest against the md5sum program: the engine's digest of each input file, written
# in hex, equals md5sum's. Inputs: the empty text, short texts, lengths either side of
# the 64-byte block and of the 56-byte padding limit, every byte value, and 1 MB.
#   md5_interop.sh <folder of qb>
# Exits 77 (skipped) where md5sum is absent.
set -u
command -v md5sum > /dev/null 2>&1 || { echo "md5sum not found: skipped"; exit 77; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

: > empty
printf 'a' > a
printf 'abc' > abc
printf 'message digest' > message
printf 'line one\r\nline two\n' > lines
for n in 55 56 57 63 64 65 119 120 128; do
  head -c $n /dev/zero | tr '\0' 'x' > "x$n"
done
i=0
codes=''
while [ $i -lt 256 ]; do
  codes="$codes$(printf '\\%03o' $i)"
  i=$((i + 1))
done
printf "$codes" > bytes
# 1 MB of every byte value: 256 bytes doubled twelve times.
cp bytes mb
i=0
while [ $i -lt 12 ]; do
  cat mb mb > mb2 && mv mb2 mb
  i=$((i + 1))
done
[ "$(wc -c < mb)" -eq 1048576 ] || { echo "could not build the 1 MB input"; exit 2; }

cat > digest.qbs << 'SCRIPT'
on startUp
  put $1 into f
  open file f for binary read
  read from file f until eof
  put it into t
  close file f
  put md5Digest(t) into d
  repeat with i = 1 to length(d)
    put format("%02x", charToNum(char i of d)) after h
  end repeat
  put h
end startUp
SCRIPT

failed=0
for f in empty a abc message lines x55 x56 x57 x63 x64 x65 x119 x120 x128 bytes mb; do
  expected=$(md5sum < "$f" | cut -d ' ' -f 1)
  got=$(PATH="$1:$PATH" qb digest.qbs "$f") || { echo "qb failed on $f"; failed=1; continue; }
  [ "$got" = "$expected" ] || { echo "$f: engine $got, md5sum $expected"; failed=1; }
done
exit $failed
