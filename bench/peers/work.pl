# The benchmark's workloads in perl: perl work.pl WORKLOAD N prints the seconds the
# work took (start-up not counted); a wrong result stops with a message.
use strict;
use warnings;
use Time::HiRes qw(time);
use Compress::Zlib qw(memGzip memGunzip);
use Digest::MD5 qw(md5_hex);
use MIME::Base64 qw(encode_base64 decode_base64);
use POSIX ();

my ($work, $n) = @ARGV;

# The file workloads: n MB of lines of 99 bytes and a line feed.
my $path = ($ENV{TMPDIR} || '/tmp') . "/qb_bench_pl_$$.txt";
my $block = ('x' x 99 . "\n") x 10000;
sub write_file {
  open(my $f, '>:raw', $path) or die "perl: $path: $!\n";
  print $f $block for 1 .. $n;
  close($f) or die "perl: $path: $!\n";
}

sub fib { my $n = shift; return $n if $n < 2; return fib($n - 1) + fib($n - 2) }
sub codec_text {
  my $v = '';
  $v .= ($_ * $_) . " of the text\n" for 1 .. 1000;
  $v .= $v while length $v < $n;
  return substr $v, 0, $n;
}
# base64 in lines of 72 characters and a line feed, as the engine writes it.
sub base64_lines {
  my $e = encode_base64(shift, '');
  my $out = join "\n", unpack '(a72)*', $e;
  $out .= "\n" if length($e) % 72 == 0;
  return $out;
}
sub noop { my $x = shift; }
sub bump { $_[0]++ }
package Card { sub new { return bless {}, shift } sub noop { my ($self, $x) = @_; } }

my %workloads = (
  if => sub { for my $i (1 .. $n) { last if $i * 2 + 1 < 0 } return '' },
  get => sub { my $it = 0; for my $i (1 .. $n) { $it = $it + $i * 2 } return $it },
  sum => sub { my $it = 0; for my $i (1 .. $n) { $it = $it + $i * 2 + 1 } return $it },
  fib => sub { return fib($n) },
  call => sub { my $i; for $i (1 .. $n) { noop($i) } return $n },
  # A message as the engine sends one: its text built, cut into the name and the
  # parameters (texts, as the engine's values are), the object found by its number and
  # the handler by its name.
  send => sub {
    my @cards = (Card->new, Card->new);
    for my $i (1 .. $n) {
      my $message = "noop $i";
      my ($name, $params) = split / /, $message, 2;
      $cards[2 - 1]->$name(split /,/, $params);
    }
    return $n;
  },
  callref => sub { my $it = 0; for (1 .. $n) { bump($it) } return $it },
  branch => sub {
    my $it = 0;
    for my $i (1 .. $n) {
      if ($i % 3 == 0) { $it = $it + 1 }
      elsif ($i % 5 == 0) { $it = $it + 2 }
      else { $it = $it + 3 }
      my $m = $i % 4;
      if ($m == 0) { $it = $it + 4 }
      elsif ($m == 1) { $it = $it + 5 }
      else { $it = $it + 6 }
    }
    return $it;
  },
  concat => sub { my $it = ''; for (1 .. $n) { $it = $it . 'x' } return length $it },
  put => sub { my $v = ''; for (1 .. $n) { $v .= 'x' } return length $v },
  add => sub { my $x = 0; for (1 .. $n) { $x += 1 } return $x },
  # The chunk walks build their text, split it once and index the pieces.
  line => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= "$i\n" }
    my @lines = split /\n/, $v;
    my $it = 0;
    for my $i (1 .. $n) { $it += $lines[$i - 1] }
    return $it;
  },
  eachline => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= "w$i x y\n" }
    my $it = 0;
    for my $l (split /\n/, $v) { my @words = split ' ', $l; $it += @words }
    return $it;
  },
  item => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= "$i," }
    my @items = split /,/, $v;
    my $it = 0;
    for my $i (1 .. $n) { $it += $items[$i - 1] }
    return $it;
  },
  writefile => sub { write_file(); return $n },
  readlines => sub {
    open(my $f, '<:raw', $path) or die "perl: $path: $!\n";
    my $c = 0;
    $c++ while <$f>;
    close($f);
    return $c;
  },
  readall => sub {
    open(my $f, '<:raw', $path) or die "perl: $path: $!\n";
    local $/;
    my $all = <$f>;
    close($f);
    return length $all;
  },
  word => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= "$i " }
    my @words = split ' ', $v;
    my $it = 0;
    for my $i (1 .. $n) { $it += $words[$i - 1] }
    return $it;
  },
  replace => sub {
    my $v = 'abcdefgh';
    $v .= $v while length $v < $n;
    (my $r = $v) =~ s/c(d)e/x/g;
    return length $r;
  },
  replacein => sub {
    my $v = 'abcdefgh';
    $v .= $v while length $v < $n;
    $v =~ s/a/bc/g;
    return length $v;
  },
  match => sub {
    my $c = 0;
    for my $i (1 .. $n) {
      if ("key$i=value" =~ /^(\w+)=(\w+)$/) { my ($k, $v) = ($1, $2); $c += length $v }
    }
    return $c;
  },
  gzip => sub { return length memGunzip(memGzip(codec_text())) },
  md5 => sub { return md5_hex(codec_text()) },
  b64enc => sub { return length base64_lines(codec_text()) },
  b64dec => sub { return length decode_base64(base64_lines(codec_text())) },
  format => sub {
    my ($c, $f) = (0, '');
    for my $i (1 .. $n) { $f = sprintf '%d %s %5.2f', $i, 'item', $i / 4; $c += length $f }
    return "$c,$f";
  },
  offset => sub {
    my $v = '';
    $v .= ($_ * $_) . " of the text\n" for 1 .. 1000;
    $v .= $v while length $v < 1000000;
    $v = substr($v, 0, 999990) . 'needletail';
    my $it = 0;
    $it += index($v, 'needle') + 1 for 1 .. $n;
    return $it;
  },
  # The sorts build n lines of (i * 7919) mod n, sort them and read two back.
  sortlines => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= 'w' . ($i * 7919 % $n) . "\n" }
    my @lines = sort split /\n/, $v;
    return "$lines[2],$lines[$n - 1]";
  },
  sortnumeric => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= ($i * 7919 % $n) . "\n" }
    my @lines = sort { $a <=> $b } split /\n/, $v;
    return "$lines[2],$lines[$n - 1]";
  },
  # Splits "1,2,...,n," into a hash keyed 1 to n and joins it again by the keys as texts.
  splitcombine => sub {
    my $v = '';
    for my $i (1 .. $n) { $v .= "$i," }
    my %a;
    my $k = 0;
    $a{++$k} = $_ for split /,/, $v;
    $v = join ',', map { $a{$_} } sort keys %a;
    return length $v;
  },
  convert => sub {
    my $c = 0;
    for my $i (1 .. $n) {
      my ($m, $d, $y) = split m{/}, '12/' . ($i % 28 + 1) . '/2002';
      my $s = POSIX::mktime(0, 0, 2, $d, $m - 1, $y - 1900, 0, 0, -1);
      $c += (localtime $s)[3];
    }
    return $c;
  },
);

my $body = $workloads{$work} or die "perl: no workload $work\n";
write_file() if $work eq 'readlines' || $work eq 'readall';
my $t = time;
my $result = $body->();
my $elapsed = time - $t;
unlink $path;
printf "%.4f %s\n", $elapsed, $result;
