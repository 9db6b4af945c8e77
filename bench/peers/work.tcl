# The benchmark's workloads in tclsh: tclsh work.tcl WORKLOAD N prints the seconds the
# work took (start-up not counted) and its result. Each runs in a proc, so that its
# variables are compiled locals.
lassign $argv work n

proc fib {n} { if {$n < 2} { return $n }; expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]} }
proc noop {x} {}
proc bump {name} { upvar 1 $name x; incr x }

proc w_if {n} { for {set i 1} {$i <= $n} {incr i} { if {$i * 2 + 1 < 0} break }; return "" }
proc w_get {n} { set it 0; for {set i 1} {$i <= $n} {incr i} { set it [expr {$it + $i * 2}] }; return $it }
proc w_sum {n} { set it 0; for {set i 1} {$i <= $n} {incr i} { set it [expr {$it + $i * 2 + 1}] }; return $it }
proc w_fib {n} { fib $n }
proc w_call {n} { for {set i 1} {$i <= $n} {incr i} { noop $i }; return $n }
proc w_callref {n} { set it 0; for {set i 1} {$i <= $n} {incr i} { bump it }; return $it }
proc w_branch {n} {
  set it 0
  for {set i 1} {$i <= $n} {incr i} {
    if {$i % 3 == 0} { set it [expr {$it + 1}] } elseif {$i % 5 == 0} { set it [expr {$it + 2}] } else { set it [expr {$it + 3}] }
    switch -- [expr {$i % 4}] {
      0 { set it [expr {$it + 4}] }
      1 { set it [expr {$it + 5}] }
      default { set it [expr {$it + 6}] }
    }
  }
  return $it
}
proc w_concat {n} { set it ""; for {set i 1} {$i <= $n} {incr i} { append it x }; string length $it }
proc w_put {n} { set v ""; for {set i 1} {$i <= $n} {incr i} { append v x }; string length $v }
proc w_add {n} { set x 0; for {set i 1} {$i <= $n} {incr i} { incr x 1 }; return $x }
# The chunk walks build their text, split it once and index the pieces.
proc w_line {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v $i \n }
  set lines [split $v \n]
  set it 0
  for {set i 1} {$i <= $n} {incr i} { incr it [lindex $lines [expr {$i - 1}]] }
  return $it
}
proc w_eachline {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v w$i " x y" \n }
  set it 0
  foreach l [split $v \n] { incr it [llength $l] }
  return $it
}
proc w_item {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v $i , }
  set items [split $v ,]
  set it 0
  for {set i 1} {$i <= $n} {incr i} { incr it [lindex $items [expr {$i - 1}]] }
  return $it
}
proc w_word {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v $i " " }
  set words [split $v " "]
  set it 0
  for {set i 1} {$i <= $n} {incr i} { incr it [lindex $words [expr {$i - 1}]] }
  return $it
}

proc w_replace {n} {
  set v abcdefgh
  while {[string length $v] < $n} { append v $v }
  string length [regsub -all {c(d)e} $v x]
}
proc w_match {n} {
  set c 0
  for {set i 1} {$i <= $n} {incr i} {
    if {[regexp {^(\w+)=(\w+)$} key$i=value -> k v]} { incr c [string length $v] }
  }
  return $c
}

if {[info procs w_$work] eq ""} { puts stderr "tclsh: no workload $work"; exit 1 }
set t [clock microseconds]
set result [w_$work $n]
puts [format "%.4f %s" [expr {([clock microseconds] - $t) / 1e6}] $result]
