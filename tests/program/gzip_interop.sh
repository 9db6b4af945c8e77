#!/bin/sh
# compress and decompress against gzip: what the engine compresses gzip -d reads, and
# what gzip writes (with a file name in the header) the engine reads.
#   gzip_interop.sh <folder of qb>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
i=1
while [ $i -le 3000 ]; do
  echo "line $i of the text"
  i=$((i + 1))
done > text
printf 'on startUp\n  repeat with i = 1 to 3000\n    put "line" && i && "of the text" & numToChar(10) after t\n  end repeat\n  put base64Encode(compress(t))\nend startUp\n' > out.qbs
failed=0
PATH="$1:$PATH" qb out.qbs > member.b64 || { echo "qb failed on out.qbs"; failed=1; }
base64 -d member.b64 | gzip -d > unpacked || { echo "gzip -d failed"; failed=1; }
cmp -s text unpacked || { echo "gzip -d read other data"; failed=1; }

gzip -c text > text.gz
printf 'on startUp\n  put decompress(base64Decode("%s"))\nend startUp\n' "$(base64 -w 0 text.gz)" > in.qbs
PATH="$1:$PATH" qb in.qbs > read || { echo "qb failed on in.qbs"; failed=1; }
cmp -s text read || { echo "the engine read other data"; failed=1; }
exit $failed
