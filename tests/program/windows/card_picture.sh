#!/bin/sh
# The card that the Windows program's screen test shows, drawn by the Linux drawing
# display, is the stored picture and layout the screen test compares against.
#   card_picture.sh <folder of qb> <folder of the stored pictures> <folder for a differing one>
set -u
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
QBSHOT=$work "$1/qb" "$here/card.qbs" > "$work/out" 2>&1 || { cat "$work/out"; exit 1; }
failed=0
cmp -s "$work/layout.txt" "$here/card_layout.txt" || { echo "layout:"; cat "$work/layout.txt"; failed=1; }
if ! cmp -s "$work/card.png" "$2/windows_card.png"; then
  mkdir -p "$3" && cp "$work/card.png" "$3/windows_card.png"
  echo "the card differs from $2/windows_card.png: got $3/windows_card.png"
  failed=1
fi
exit $failed
