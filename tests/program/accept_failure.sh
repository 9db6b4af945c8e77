#!/bin/sh
# A listener whose connections cannot be taken (no descriptor is free) rests instead
# of trying again at once, and the script hears of it once, as a socket error.
#   accept_failure.sh <folder of qb>
set -u
# Under the sanitizers (CI sets ASAN_OPTIONS) this case cannot run: the undefined-
# behaviour checker tests each object it has not seen before by writing its memory
# into a pipe, and with no descriptor free it makes none and reports the object as
# one with an invalid vptr, whatever the object. A two-class program that opens
# /dev/null until it fails and then makes a virtual call shows it the same.
[ -n "${ASAN_OPTIONS:-}" ] && exit 77
qb="$(cd "$1" && pwd)/qb"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
port=$((40000 + $$ % 20000))
cat > accept.qbs <<SCRIPT
on startUp
  global errors
  put 0 into errors
  accept connections on port $port with message "gotConnection"
  -- Connections until no descriptor is left: the last ones wait to be taken.
  repeat with n = 1 to 40
    open socket to "127.0.0.1:$port|c" & n
    if the result is not empty then exit repeat
  end repeat
  put "open:" && the result
  wait 2 seconds with messages
  put "errors:" && errors
  quit
end startUp

on gotConnection
end gotConnection

on socketError s, e
  global errors
  add 1 to errors
  put "socketError" && s && word 1 to 2 of e
end socketError
SCRIPT
printf 'open: can'"'"'t create socket\nsocketError %s Error 24\nerrors: 1\n' $port > expected
( ulimit -n 16; exec "$qb" accept.qbs ) > out 2> err
status=$?
failed=0
cmp -s expected out || { echo "standard output:"; cat out err; failed=1; }
# A listener that tries again at once spends the two seconds' wait on the processor:
# the shell's clock of its children tells.
busy=$(times | awk 'NR == 2 { split($1, u, "m"); split($2, s, "m"); print (u[1] * 60 + u[2] + s[1] * 60 + s[2] > 1) }')
[ "$busy" = 0 ] || { echo "the wait kept the processor busy:"; times; failed=1; }
[ $status -eq 0 ] || { echo "exit status $status"; failed=1; }
exit $failed
