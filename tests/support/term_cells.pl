#!/usr/bin/perl
# Reads a tmux pane as `capture-pane -e -p` prints it (characters and SGR
# colours) into cells, and answers one question about them:
#   text                     the rows' characters
#   panel                    "X O": the markers inside the graph's frame
#   side W0 W1 T             "PLUS MINUS": per cent of the panel's cells with
#                            a coloured background where w0*x + w1*y + t is
#                            above, and below, zero, away from that line
#   marked PX PY             "yes" when a marker near the data point (PX, PY)
#                            is yellow or on yellow
#   column STRING...         the column of the first row that starts with
#                            each string, "-" if none
# The panel is the frame whose top edge holds "Graph"; its data square is
# told by the axes' ends (data -60 to 60 either way).
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

my ($what, @args) = @ARGV;
my (@chars, @fg, @bg);    # [row][col]

# The 256 colours as RGB.
sub rgb256 {
  my ($n) = @_;
  my @basic = ([0, 0, 0], [205, 0, 0], [0, 205, 0], [205, 205, 0], [0, 0, 238], [205, 0, 205],
    [0, 205, 205], [229, 229, 229], [127, 127, 127], [255, 0, 0], [0, 255, 0], [255, 255, 0],
    [92, 92, 255], [255, 0, 255], [0, 255, 255], [255, 255, 255]);
  return @{$basic[$n]} if $n < 16;
  if ($n < 232) {
    my @s = (0, 95, 135, 175, 215, 255);
    $n -= 16;
    return ($s[int($n / 36)], $s[int($n / 6) % 6], $s[$n % 6]);
  }
  my $v = 8 + 10 * ($n - 232);
  return ($v, $v, $v);
}

while (my $line = <STDIN>) {
  chomp $line;
  my (@c, @f, @b);
  my ($fg, $bg, $inverse) = (undef, undef, 0);
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;]*)m//) {
      my @p = split /;/, ($1 eq '' ? '0' : $1);
      while (@p) {
        my $code = shift @p;
        if ($code == 0) { ($fg, $bg, $inverse) = (undef, undef, 0) }
        elsif ($code == 7) { $inverse = 1 }
        elsif ($code == 27) { $inverse = 0 }
        elsif ($code == 39) { $fg = undef }
        elsif ($code == 49) { $bg = undef }
        elsif ($code >= 30 && $code <= 37) { $fg = [rgb256($code - 30)] }
        elsif ($code >= 90 && $code <= 97) { $fg = [rgb256($code - 90 + 8)] }
        elsif ($code >= 40 && $code <= 47) { $bg = [rgb256($code - 40)] }
        elsif ($code >= 100 && $code <= 107) { $bg = [rgb256($code - 100 + 8)] }
        elsif ($code == 38 || $code == 48) {
          my $form = shift @p // 0;
          my $colour = $form == 5 ? [rgb256(shift @p // 0)] : [splice(@p, 0, 3)];
          if ($code == 38) { $fg = $colour } else { $bg = $colour }
        }
      }
    } elsif ($line =~ s/^\e[^\[]//) {
    } else {
      push @c, substr($line, 0, 1, '');
      push @f, $inverse ? $bg : $fg;
      push @b, $inverse ? $fg : $bg;
    }
  }
  push @chars, \@c;
  push @fg, \@f;
  push @bg, \@b;
}

sub char_at { my ($r, $c) = @_; return $chars[$r][$c] // ' ' }
sub row_text { return join '', map { $_ // ' ' } @{$chars[$_[0]]} }
sub coloured {    # neither the default nor black
  my ($colour) = @_;
  return defined $colour && ($colour->[0] + $colour->[1] + $colour->[2]) > 30;
}
sub yellow {
  my ($colour) = @_;
  return defined $colour && $colour->[0] > 150 && $colour->[1] > 150 && $colour->[2] < 120;
}

# The graph's frame, the box whose top edge holds "Graph" or has it just
# above: its inner rows and columns.
sub panel {
  for my $r (0 .. $#chars) {
    my $at = index(row_text($r), 'Graph');
    next if $at < 0;
    for my $top ($r .. $r + 1) {
      last if $top > $#chars;
      for my $left (reverse 0 .. $at) {
        next unless char_at($top, $left) eq "\x{250C}";
        my $right = $left + 1;
        $right++ while $right <= $#{$chars[$top]} && char_at($top, $right) ne "\x{2510}";
        next if $right <= $at;
        my $bottom = $top + 1;
        # Either bottom corner: the lesson's numbers may stand on the other.
        $bottom++
          while $bottom <= $#chars && char_at($bottom, $left) ne "\x{2514}"
          && char_at($bottom, $right) ne "\x{2518}";
        return ($top + 1, $bottom - 1, $left + 1, $right - 1);
      }
    }
  }
  die "no panel\n";
}

# The data square: the axes' ends, the horizontal one's row and columns and
# the vertical one's column and rows.
sub axes {
  my ($top, $bottom, $left, $right) = @_;
  my ($best_row, $best_run, $from, $to) = (-1, 0, 0, 0);
  for my $r ($top .. $bottom) {
    my @cols = grep { char_at($r, $_) =~ /[\x{2500}\x{2574}\x{2576}\x{253C}\x{2524}\x{251C}\x{2534}\x{252C}]/ } $left .. $right;
    if (@cols > $best_run) { ($best_row, $best_run, $from, $to) = ($r, scalar @cols, $cols[0], $cols[-1]) }
  }
  my ($best_col, $best_down, $high, $low) = (-1, 0, 0, 0);
  for my $c ($left .. $right) {
    my @rows = grep { char_at($_, $c) =~ /[\x{2502}\x{2575}\x{2577}\x{253C}\x{2524}\x{251C}\x{2534}\x{252C}]/ } $top .. $bottom;
    if (@rows > $best_down) { ($best_col, $best_down, $high, $low) = ($c, scalar @rows, $rows[0], $rows[-1]) }
  }
  return ($from, $to, $high, $low);
}

sub data_x { my ($c, $from, $to) = @_; return -60 + 120 * ($c + 0.5 - $from) / ($to + 1 - $from) }
sub data_y { my ($r, $high, $low) = @_; return 60 - 120 * ($r + 0.5 - $high) / ($low + 1 - $high) }

if ($what eq 'text') {
  print row_text($_), "\n" for 0 .. $#chars;
} elsif ($what eq 'panel') {
  my ($top, $bottom, $left, $right) = panel();
  my ($x, $o) = (0, 0);
  for my $r ($top .. $bottom) {
    for my $c ($left .. $right) { $x++ if char_at($r, $c) eq 'X'; $o++ if char_at($r, $c) eq 'O' }
  }
  print "$x $o\n";
} elsif ($what eq 'side') {
  my ($w0, $w1, $t) = @args;
  my ($top, $bottom, $left, $right) = panel();
  my ($from, $to, $high, $low) = axes($top, $bottom, $left, $right);
  # Away from the line: two cells of the larger side, in data units.
  my ($cw, $ch) = (120 / ($to + 1 - $from), 120 / ($low + 1 - $high));
  my $away = 2 * ($cw > $ch ? $cw : $ch);
  my $norm = sqrt($w0 * $w0 + $w1 * $w1);
  my @n = (0, 0);
  my @lit = (0, 0);
  for my $r ($top .. $bottom) {
    for my $c ($left .. $right) {
      my $d = ($w0 * data_x($c, $from, $to) + $w1 * data_y($r, $high, $low) + $t) / $norm;
      next if abs($d) < $away;
      my $k = $d > 0 ? 0 : 1;
      $n[$k]++;
      $lit[$k]++ if coloured($bg[$r][$c]);
    }
  }
  printf "%d %d\n", map { $n[$_] ? 100 * $lit[$_] / $n[$_] : -1 } 0, 1;
} elsif ($what eq 'marked') {
  my ($px, $py) = @args;
  my ($top, $bottom, $left, $right) = panel();
  my ($from, $to, $high, $low) = axes($top, $bottom, $left, $right);
  my $found = 'no';
  for my $r ($top .. $bottom) {
    for my $c ($left .. $right) {
      next unless char_at($r, $c) =~ /^[XO]$/ && (yellow($bg[$r][$c]) || yellow($fg[$r][$c]));
      my ($cw, $ch) = (120 / ($to + 1 - $from), 120 / ($low + 1 - $high));
      $found = 'yes'
        if abs(data_x($c, $from, $to) - $px) <= 1.5 * $cw && abs(data_y($r, $high, $low) - $py) <= 1.5 * $ch;
    }
  }
  print "$found\n";
} elsif ($what eq 'column') {
  my @where;
  for my $s (@args) {
    my $col = '-';
    for my $r (0 .. $#chars) {
      # Where the row's words begin, after the frame and blanks.
      if (row_text($r) =~ /^([\s\x{2500}-\x{257F}]*)\Q$s\E/) { $col = length $1; last }
    }
    push @where, $col;
  }
  print "@where\n";
} else {
  die "what? $what\n";
}
