#!/bin/sh
# Runs one case of the qb program and compares its standard output, standard error
# and exit status byte for byte with the files beside it.
#   run_case.sh <folder of qb> <folder of the cases> <case>
# <case>.args   the argument words, as shell words (default: <case>.qbs)
# <case>.env    NAME=value lines put into the environment of the run
# <case>.in     the standard input of the run (absent: the test's own)
# <case>.out, <case>.err   the expected output (absent: none)
# <case>.status the expected exit status (absent: 0)
# In the output, the folder of the cases reads "<cases>": a script's stack is named
# by its path.
# A case writes its files into the empty folder that $QBSCRATCH names.
set -u
bin=$1
cases=$2
name=$3
cd "$cases" || exit 2
folder=$(pwd -P)
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
args="$name.qbs"
[ -f "$name.args" ] && args=$(cat "$name.args")
mkdir "$work/scratch" || exit 2
(
  QBSCRATCH="$work/scratch"
  export QBSCRATCH
  if [ -f "$name.env" ]; then
    while IFS= read -r line; do
      [ -n "$line" ] && export "$line"
    done < "$name.env"
  fi
  PATH="$bin:$PATH"
  eval "set -- $args"
  if [ -f "$name.in" ]; then
    qb "$@" < "$name.in" > "$work/out" 2> "$work/err"
  else
    qb "$@" > "$work/out" 2> "$work/err"
  fi
  echo $? > "$work/status"
)
status=$(cat "$work/status")
for stream in out err; do
  sed "s|$folder/|<cases>/|g" "$work/$stream" > "$work/$stream.seen" && mv "$work/$stream.seen" "$work/$stream"
done
expected_status=0
[ -f "$name.status" ] && expected_status=$(cat "$name.status")
failed=0
for stream in out err; do
  expected="$name.$stream"
  [ -f "$expected" ] || expected=/dev/null
  if ! cmp -s "$expected" "$work/$stream"; then
    echo "standard $stream differs; expected:"
    cat "$expected"
    echo "got:"
    cat "$work/$stream"
    failed=1
  fi
done
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
