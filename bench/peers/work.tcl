# The benchmark's workloads in tclsh: tclsh work.tcl WORKLOAD N prints the seconds the
# work took (start-up not counted) and its result. Each runs in a proc, so that its
# variables are compiled locals.
lassign $argv work n

proc fib {n} { if {$n < 2} { return $n }; expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]} }
proc noop {x} {}
proc bump {name} { upvar 1 $name x; incr x }
oo::class create Card { method noop {x} {} }

proc w_if {n} { for {set i 1} {$i <= $n} {incr i} { if {$i * 2 + 1 < 0} break }; return "" }
proc w_get {n} { set it 0; for {set i 1} {$i <= $n} {incr i} { set it [expr {$it + $i * 2}] }; return $it }
proc w_sum {n} { set it 0; for {set i 1} {$i <= $n} {incr i} { set it [expr {$it + $i * 2 + 1}] }; return $it }
proc w_fib {n} { fib $n }
proc w_call {n} { for {set i 1} {$i <= $n} {incr i} { noop $i }; return $n }
# A message as the engine sends one: its text built, cut into the name and the
# parameters (texts, as the engine's values are), the object found by its number and
# the handler by its name.
proc w_send {n} {
  set cards [list [Card new] [Card new]]
  for {set i 1} {$i <= $n} {incr i} {
    set message "noop $i"
    set at [string first " " $message]
    set name [string range $message 0 [expr {$at - 1}]]
    [lindex $cards 1] $name {*}[split [string range $message [expr {$at + 1}] end] ,]
  }
  return $n
}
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
proc w_replacein {n} {
  set v abcdefgh
  while {[string length $v] < $n} { append v $v }
  string length [string map {a bc} $v]
}
proc w_match {n} {
  set c 0
  for {set i 1} {$i <= $n} {incr i} {
    if {[regexp {^(\w+)=(\w+)$} key$i=value -> k v]} { incr c [string length $v] }
  }
  return $c
}

# The codec text: the lines "i * i of the text" for i = 1 to 1000, doubled up to n
# characters and cut to n.
proc codec_text {n} {
  set v ""
  for {set i 1} {$i <= 1000} {incr i} { append v [expr {$i * $i}] " of the text\n" }
  while {[string length $v] < $n} { append v $v }
  string range $v 0 [expr {$n - 1}]
}
proc w_gzip {n} { string length [zlib gunzip [zlib gzip [codec_text $n] -level 6]] }

# tclsh has no digest of its own (tcllib is not installed): MD5 written in Tcl.
proc md5_hex {msg} {
  set K {
    0xd76aa478 0xe8c7b756 0x242070db 0xc1bdceee 0xf57c0faf 0x4787c62a 0xa8304613 0xfd469501
    0x698098d8 0x8b44f7af 0xffff5bb1 0x895cd7be 0x6b901122 0xfd987193 0xa679438e 0x49b40821
    0xf61e2562 0xc040b340 0x265e5a51 0xe9b6c7aa 0xd62f105d 0x02441453 0xd8a1e681 0xe7d3fbc8
    0x21e1cde6 0xc33707d6 0xf4d50d87 0x455a14ed 0xa9e3e905 0xfcefa3f8 0x676f02d9 0x8d2a4c8a
    0xfffa3942 0x8771f681 0x6d9d6122 0xfde5380c 0xa4beea44 0x4bdecfa9 0xf6bb4b60 0xbebfbc70
    0x289b7ec6 0xeaa127fa 0xd4ef3085 0x04881d05 0xd9d4d039 0xe6db99e5 0x1fa27cf8 0xc4ac5665
    0xf4292244 0x432aff97 0xab9423a7 0xfc93a039 0x655b59c3 0x8f0ccc92 0xffeff47d 0x85845dd1
    0x6fa87e4f 0xfe2ce6e0 0xa3014314 0x4e0811a1 0xf7537e82 0xbd3af235 0x2ad7d2bb 0xeb86d391
  }
  set S {7 12 17 22 5 9 14 20 4 11 16 23 6 10 15 21}
  set msg [encoding convertto iso8859-1 $msg]
  set bits [expr {[string length $msg] * 8}]
  append msg \x80
  append msg [string repeat \0 [expr {(56 - [string length $msg] % 64) % 64}]]
  append msg [binary format ii [expr {$bits & 0xFFFFFFFF}] [expr {$bits >> 32}]]
  lassign {0x67452301 0xefcdab89 0x98badcfe 0x10325476} a0 b0 c0 d0
  set size [string length $msg]
  for {set off 0} {$off < $size} {incr off 64} {
    binary scan $msg @${off}iu16 M
    set A $a0; set B $b0; set C $c0; set D $d0
    for {set i 0} {$i < 64} {incr i} {
      set r [expr {$i >> 4}]
      if {$r == 0} {
        set F [expr {($B & $C) | (~$B & $D)}]; set g $i
      } elseif {$r == 1} {
        set F [expr {($D & $B) | (~$D & $C)}]; set g [expr {(5 * $i + 1) & 15}]
      } elseif {$r == 2} {
        set F [expr {$B ^ $C ^ $D}]; set g [expr {(3 * $i + 5) & 15}]
      } else {
        set F [expr {$C ^ ($B | ~$D)}]; set g [expr {(7 * $i) & 15}]
      }
      set F [expr {($F + $A + [lindex $K $i] + [lindex $M $g]) & 0xFFFFFFFF}]
      set A $D; set D $C; set C $B
      set s [lindex $S [expr {($r << 2) | ($i & 3)}]]
      set B [expr {($B + ((($F << $s) | ($F >> (32 - $s))) & 0xFFFFFFFF)) & 0xFFFFFFFF}]
    }
    set a0 [expr {($a0 + $A) & 0xFFFFFFFF}]
    set b0 [expr {($b0 + $B) & 0xFFFFFFFF}]
    set c0 [expr {($c0 + $C) & 0xFFFFFFFF}]
    set d0 [expr {($d0 + $D) & 0xFFFFFFFF}]
  }
  binary scan [binary format iiii $a0 $b0 $c0 $d0] H* hex
  return $hex
}
proc w_md5 {n} { md5_hex [codec_text $n] }
# base64 in lines of 72 characters and a line feed, as the engine writes it.
proc base64_lines {data} {
  set e [binary encode base64 -maxlen 72 -wrapchar \n $data]
  if {[string length $data] > 0 && [string length $data] % 54 == 0} { append e \n }
  return $e
}
proc w_b64enc {n} { string length [base64_lines [encoding convertto iso8859-1 [codec_text $n]]] }
proc w_b64dec {n} { string length [binary decode base64 [base64_lines [encoding convertto iso8859-1 [codec_text $n]]]] }
proc w_format {n} {
  set c 0
  set f ""
  for {set i 1} {$i <= $n} {incr i} {
    set f [format "%d %s %5.2f" $i item [expr {$i / 4.0}]]
    incr c [string length $f]
  }
  return $c,$f
}
proc w_offset {n} {
  set v ""
  for {set i 1} {$i <= 1000} {incr i} { append v [expr {$i * $i}] " of the text\n" }
  while {[string length $v] < 1000000} { append v $v }
  set v "[string range $v 0 999989]needletail"
  set it 0
  for {set i 1} {$i <= $n} {incr i} { incr it [expr {[string first needle $v] + 1}] }
  return $it
}
# The sorts build n lines of (i * 7919) mod n, sort them and read two back.
proc w_sortlines {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v w[expr {$i * 7919 % $n}] \n }
  set lines [lsort [lrange [split $v \n] 0 end-1]]
  return "[lindex $lines 2],[lindex $lines [expr {$n - 1}]]"
}
proc w_sortnumeric {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v [expr {$i * 7919 % $n}] \n }
  set lines [lsort -real [lrange [split $v \n] 0 end-1]]
  return "[lindex $lines 2],[lindex $lines [expr {$n - 1}]]"
}
# Splits "1,2,...,n," into an array keyed 1 to n and joins it again by the keys as texts.
proc w_splitcombine {n} {
  set v ""
  for {set i 1} {$i <= $n} {incr i} { append v $i , }
  set k 0
  foreach item [lrange [split $v ,] 0 end-1] { incr k; set a($k) $item }
  set out {}
  foreach key [lsort [array names a]] { lappend out $a($key) }
  return [string length [join $out ,]]
}
proc w_convert {n} {
  set c 0
  for {set i 1} {$i <= $n} {incr i} {
    set s [clock scan "12/[expr {$i % 28 + 1}]/2002 02:00" -format "%m/%d/%Y %H:%M"]
    incr c [scan [clock format $s -format %d] %d]
  }
  return $c
}

# The file workloads: n MB of lines of 99 bytes and a line feed.
set dir /tmp
if {[info exists env(TMPDIR)] && $env(TMPDIR) ne ""} { set dir $env(TMPDIR) }
set path [file join $dir qb_bench_tcl_[pid].txt]
proc write_file {path n} {
  set block [string repeat "[string repeat x 99]\n" 10000]
  set f [open $path wb]
  for {set i 0} {$i < $n} {incr i} { puts -nonewline $f $block }
  close $f
}
proc w_writefile {n} { write_file $::path $n; return $n }
proc w_readlines {n} {
  set f [open $::path rb]
  set c 0
  while {[gets $f line] >= 0} { incr c }
  close $f
  return $c
}
proc w_readall {n} {
  set f [open $::path rb]
  set all [read $f]
  close $f
  string length $all
}

if {[info procs w_$work] eq ""} { puts stderr "tclsh: no workload $work"; exit 1 }
if {$work eq "readlines" || $work eq "readall"} { write_file $path $n }
set t [clock microseconds]
set result [w_$work $n]
set elapsed [expr {([clock microseconds] - $t) / 1e6}]
file delete $path
puts [format "%.4f %s" $elapsed $result]
