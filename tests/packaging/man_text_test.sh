#!/usr/bin/env bash
# Checks the manual page as plain text, as cmake/ManText.cmake renders it for
# `make man-text` (vintrel.txt) and for the Windows zip (vintrel.txt and
# README.txt): ASCII with CR LF line ends; running text ragged right, so
# that no blank is doubled in it, and at most 80 columns wide; each line of a
# display block (a command, a script) on one line of its own, however long;
# and the paths and commands that running text names never cut by a line end.
#   man_text_test.sh <cmake> <ManText.cmake> <groff> <page> <version>
set -uo pipefail
cmake=$1
mantext=$2
groff=$3
page=$4
version=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $name"
  fi
}

# The lines of the page's display blocks as they print, the roff escapes
# turned into their characters: in the rendering, a line that is one of
# these (indentation aside) is a display line; every other is running text.
awk '/^\.EX/ { inblock = 1; next } /^\.EE/ { inblock = 0; next } inblock && !/^\./ { print }' "$page" |
  perl -pe 's/\\e/\\/g; s/\\-/-/g; s/\\\(aq/\x27/g; s/\\\(dq/"/g; s/\\&//g; s/\\f[IBRP]//g' >"$work/display"

# render NAME [REGISTERS [TITLE]]: the text as the build renders it, in $work/NAME.
render() {
  local name=$1 registers=${2:-} title=${3:-}
  local args=(-DGROFF="$groff" -DPAGE="$page" -DOUTPUT="$work/$name")
  [ -n "$registers" ] && args+=(-DREGISTERS="$registers")
  [ -n "$title" ] && args+=(-DTITLE="$title")
  "$cmake" "${args[@]}" -P "$mantext" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; return 1; }
}

# Lines of running text that break the rules, with their numbers: wider than
# 80 columns, or with a blank doubled after the indentation. One gap may
# follow the first word, where a tag stands before its paragraph ("-3    The
# merge failed", "1.  finds every").
running_faults() {
  perl -e '
    my %display;
    open(my $d, "<", $ARGV[0]) or die;
    while (<$d>) { chomp; s/^\s+//; $display{$_} = 1 if length }
    open(my $t, "<", $ARGV[1]) or die;
    while (<$t>) {
      s/\r?\n$//;
      (my $content = $_) =~ s/^ +//;
      # The manual'"'"'s header and footer lines, which end in its title.
      next if $content eq "" || $display{$content} || /VINTREL\(1\)$/;
      my $why = length($_) > 80 ? "wider than 80 columns" : "";
      (my $rest = $content) =~ s/^\S+ +//;
      $why ||= "a doubled blank" if $rest =~ /  /;
      print "  line $.: $why: $_\n" if $why;
    }' "$work/display" "$1"
}

# check_text NAME: the rules every rendering keeps.
check_text() {
  local name=$1 file=$work/$1
  local lines crlf faults
  lines=$(wc -l <"$file")
  crlf=$(grep -c $'\r$' "$file")
  check "$name: every line ends in CR LF" test "$lines" -gt 0 -a "$lines" -eq "$crlf"
  check "$name: is ASCII" bash -c '! LC_ALL=C grep -q "[^[:print:][:space:]]" "$1"' _ "$file"
  tr -d '\r' <"$file" >"$file.lf"
  faults=$(running_faults "$file.lf")
  check "$name: running text is ragged right and at most 80 columns wide" test -z "$faults"
  [ -z "$faults" ] || echo "$faults"
}

# whole NAME TEXT...: each TEXT is in the rendering, and wherever it is, it
# stands within one line: as often there as in the text read as one line.
whole() {
  local name=$1 item
  shift
  for item in "$@"; do
    check "$name: \"$item\" stands on one line wherever it is" perl -e '
      my ($item, $file) = @ARGV;
      open(my $t, "<", $file) or die;
      my ($inLines, @lines) = (0);
      while (<$t>) { chomp; $inLines++ while /\Q$item\E/g; s/^ +//; push @lines, $_ }
      (my $joined = join(" ", @lines)) =~ s/ {2,}/ /g;
      my $inText = 0;
      $inText++ while $joined =~ /\Q$item\E/g;
      exit($inLines > 0 && $inLines == $inText ? 0 : 1)' -- "$item" "$work/$name.lf"
  done
}

command -v "$groff" >/dev/null || { echo "groff missing (Debian package groff-base)"; exit 1; }
render linux.txt || exit 1
render windows.txt windows=1 || exit 1
render README.txt windows=1,readme=1 "Vintrel $version for Windows" || exit 1
for name in linux.txt windows.txt README.txt; do check_text "$name"; done

whole linux.txt 'BaseFolder/System Name/Date.log' 'BaseFolder/Date - System Name.log' '2:03:27,120 PM' \
  'locale -a' 'localedef -i de_DE -f UTF-8 de_DE.UTF-8' 'dpkg-reconfigure locales' \
  'LC_TIME=de_DE.UTF-8 vintrel /srv/logs 0 20190524 merged.txt' 'vintrel ... &' 'vintrel ... | tail -1' \
  '30 0 * * * d=$(date -d yesterday +\%Y\%m\%d); vintrel /srv/logs 0 $d day-$d.txt /delsource >/srv/logs/vintrel-$d.txt 2>&1 || cat /srv/logs/vintrel-$d.txt'
for name in windows.txt README.txt; do
  whole "$name" 'C:\Program Files\Vintrel\vintrel.exe' 'C:\Program Files\Vintrel' \
    "Expand-Archive vintrel-$version-win64.zip -DestinationPath 'C:\\Program Files'" \
    '"D:\Logs\Plant 2"' 'BaseFolder\System Name\Date.log' 'BaseFolder\Date - System Name.log' \
    'vintrel ... > run.txt' 'if not %ERRORLEVEL%==0' 'if errorlevel 1' \
    '-NoProfile -ExecutionPolicy Bypass -File C:\Scripts\merge-yesterday.ps1' \
    "\$day = (Get-Date).AddDays(-1).ToString('yyyyMMdd', [Globalization.CultureInfo]::InvariantCulture)" \
    'schtasks /Create /TN "Vintrel nightly" /SC DAILY /ST 00:30 /RU SYSTEM /TR "powershell.exe -NoProfile -ExecutionPolicy Bypass -File C:\Scripts\merge-yesterday.ps1"'
done
whole windows.txt '2:03:27,120 PM' 'set VINTREL_MEMORY_LIMIT=256M'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
