#!/bin/sh
# Nesting far deeper than the machine stack holds ends with a parse or execution
# error, never a crash, under any stack size: calls, operators, indexes and control
# structures written 100,000 deep, texts that run themselves through do, value() and
# merge(), and nested expressions inside a recursion that reaches its limit.
#   deep_nesting.sh <folder of qb>
set -u
qb="$(cd "$1" && pwd)/qb"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failed=0
depth=100000

# repeat TEXT: TEXT $depth times.
repeat() { awk -v t="$1" -v n="$depth" 'BEGIN { while (n-- > 0) printf "%s", t }'; }

# check NAME STACK_KB FILE EXPECTED_STATUS PATTERN: the run ends with that status and
# standard error holds the pattern.
check() {
  (ulimit -s "$2"; exec "$qb" "$3") > out 2> err
  status=$?
  if [ $status -ne "$4" ] || ! grep -q "$5" err; then
    echo "$1, stack $2 KB: status $status"
    head -c 300 out
    head -c 300 err
    failed=1
  fi
}

expression() {
  { printf 'on startUp\n  put '; repeat "$1"; printf '%s' "$2"; repeat "$3"
    printf '\nend startUp\n\nfunction f x\n  return x\nend f\n'; } > "$4"
}
expression 'abs(' 1 ')' abs.qbs
expression 'f(' 1 ')' calls.qbs
expression '(' 1 ')' parens.qbs
expression '1 + ' 1 '' plus.qbs
expression 'the length of ' '"x"' '' length.qbs
expression 'not ' true '' not.qbs
{ printf 'on startUp\n  put 1 into x[1]\n  put '; repeat 'x['; printf 1; repeat ']'; printf '\nend startUp\n'; } > index.qbs
structure() {
  { printf 'on startUp\n'; repeat "$1"; printf '  put 1\n'; repeat "$2"; printf 'end startUp\n'; } > "$3"
}
structure 'if true then\n' 'end if\n' if.qbs
structure 'repeat 1\n' 'end repeat\n' repeat.qbs
structure 'try\n' 'catch e\nend try\n' try.qbs
structure 'switch\ncase true\n' 'end switch\n' switch.qbs

for size in 1024 8192; do
  for form in abs calls parens plus length not index if repeat try switch; do
    check "$form" $size $form.qbs 255 "Script parsing error"
  done
done

# Texts that evaluate themselves stop when the machine stack runs short.
cat > itself.qbs <<'QBS'
on startUp
  put "value(x)" into x
  try
    get value(x)
  catch e
    put "value:" && item 1 of line 1 of e
  end try
  put "do y" into y
  try
    do y
  catch e
    put "do:" && item 1 of line 1 of e
  end try
  put "[[merge(z)]]" into z
  try
    get merge(z)
  catch e
    put "merge:" && item 1 of line 1 of e
  end try
end startUp
QBS
printf 'value: 615\ndo: 161\nmerge: 615\n' > expected
for size in 1024 8192; do
  (ulimit -s $size; exec "$qb" itself.qbs) > out 2> err
  status=$?
  cmp -s expected out || { echo "texts that run themselves, stack $size KB (status $status):"; cat out; head -c 300 err; failed=1; }
done

# Each call of a recursion that goes on to its limit runs the deepest nesting the
# parser allows around its next call: the recursion error ends it.
# recursion FORM DEPTH: the script, with the nesting written DEPTH times.
recursion() {
  printf 'on startUp\n  set the recursionLimit to 4000000000\n  get r(1)\nend startUp\n\n'
  printf 'function r n\n'
  case $1 in
    abs) printf '  get '; depth=$2 repeat 'abs('; printf 'r(n + 1)'; depth=$2 repeat ')'; printf '\n' ;;
    plus) printf '  get '; depth=$2 repeat '1 + '; printf 'r(n + 1)\n' ;;
    index) printf '  put 1 into x[1]\n  get '; depth=$2 repeat 'x['; printf 'r(n + 1)'; depth=$2 repeat ']'; printf '\n' ;;
    if) depth=$2 repeat 'if true then\n'; printf 'get r(n + 1)\n'; depth=$2 repeat 'end if\n' ;;
    try) depth=$2 repeat 'try\n'; printf 'get r(n + 1)\n'; depth=$2 repeat 'catch e\nthrow e\nend try\n' ;;
    switch) depth=$2 repeat 'switch\ncase true\n'; printf 'get r(n + 1)\n'; depth=$2 repeat 'end switch\n' ;;
  esac
  printf '  return 1\nend r\n'
}
for form in abs plus index if try switch; do
  # The deepest form that compiles: from the parser's limit down.
  level=1000
  while recursion $form $level > recursion.qbs && "$qb" recursion.qbs 2>&1 | grep -q '^458,'; do
    level=$((level - 1))
  done
  for size in 8192 65536; do
    check "$form nested $level deep in a recursion" $size recursion.qbs 1 "Script execution error at line"
  done
done
exit $failed
