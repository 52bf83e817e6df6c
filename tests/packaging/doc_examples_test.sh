#!/usr/bin/env bash
# Runs the example command lines of the manual page's source as a user would
# type them, on the sample trees of examples/, and checks their exit status,
# what they print and the system names in their result.
#   doc_examples_test.sh linux   <page> <examples> <vintrel>
#   doc_examples_test.sh windows <page> <examples> <vintrel.exe> <wine-run> <wine prefix>
# An example is an .EX block after a comment line
#   .\" example: SYSTEM status=N [result=PATH] [names=A,B] [stdout=TEXT] [needs=ISSUE] [cannot=WHY]
# SYSTEM is linux (a shell command line), linux-crontab (crontab lines, run
# as cron would run them) or windows (cmd lines, run by Wine's cmd with the
# program installed as the zip's README says). /srv/ in a Linux example and
# the drives D: and E: in a Windows one are folders of a fresh tree: D:\Logs
# and /srv/logs hold examples/layout0, D:\Logs1 and /srv/logs1 examples/layout1,
# E:\Merged and /srv/merged are empty. Examples with cannot= are listed, not
# run; needs= names the change an example waits for when it fails.
set -uo pipefail
system=$1
page=$2
examples=$(cd "$3" && pwd)
program=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
winerun=${5:-}
prefix=${6:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
cannot=()

# The examples of the page as records: "attributes" then the block's lines,
# each record ended by a line holding only a form feed. Roff escapes in the
# blocks are turned into the characters they print.
extract() {
  awk '
    /^\.\\" example: / { attributes = substr($0, 14); inblock = 0; pending = 1; next }
    pending && /^\.EX/ { print attributes; inblock = 1; pending = 0; next }
    inblock && /^\.EE/ { print "\f"; inblock = 0; next }
    inblock { print }
  ' "$page" | perl -pe 's/\\e/\\/g; s/\\-/-/g; s/\\\(aq/\x27/g; s/\\\(dq/"/g; s/\\&//g'
}

# attribute NAME ATTRIBUTES: the value of NAME= (values may hold blanks; the
# next " key=" ends one).
attribute() {
  perl -e '
    my ($name, $text) = @ARGV;
    $text =~ s/^\S+\s*//;
    for my $pair (split /\s+(?=[a-z]+=)/, $text) {
      my ($k, $v) = split /=/, $pair, 2;
      if ($k eq $name) { print $v; exit 0 }
    }' "$1" "$2"
}

# A fresh tree for one example.
make_tree() {
  local root=$1 base0=$2 base1=$3 merged=$4
  rm -rf "$root"
  mkdir -p "$root"
  mkdir -p "$(dirname "$base0")" "$(dirname "$base1")" "$merged"
  cp -r "$examples/layout0" "$base0"
  cp -r "$examples/layout1" "$base1"
  # The nightly job merges yesterday: give the layout-0 tree that day too,
  # and today, which is yesterday by then if midnight comes before the job.
  local today day f
  today=$(date +%Y%m%d)
  for day in "$(date -d "$today -1 day" +%Y%m%d)" "$today"; do
    while IFS= read -r -d '' f; do
      cp "$f" "$(dirname "$f")/$day.log"
    done < <(find "$base0" -name 20190524.log -print0)
  done
}

# system_names FILE: the sorted system names of a merged or reduced file, by commas.
system_names() {
  tail -n +4 "$1" | tr -d '\r' | cut -f1 | grep -v '^ *$' | sort -u | paste -sd,
}

check_example() {
  local number=$1 attributes=$2 body=$3 out=$4 status=$5 result=$6
  local expected names text needs problems=()
  expected=$(attribute status "$attributes")
  names=$(attribute names "$attributes")
  text=$(attribute stdout "$attributes")
  needs=$(attribute needs "$attributes")
  [ "$status" -eq $((expected & 255)) ] || problems+=("status $status, expected $expected")
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then problems+=("no \"$text\" on standard output"); fi
  if [ -n "$result" ]; then
    local file
    file=$(compgen -G "$result" | head -n 1)
    if [ ! -f "$file" ]; then
      problems+=("no result at $(attribute result "$attributes")")
    elif [ -n "$names" ]; then
      local got
      got=$(system_names "$file")
      [ "$got" == "$(tr , '\n' <<<"$names" | sort | paste -sd,)" ] || problems+=("system names $got, expected $names")
    fi
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok $number: $(head -n 1 <<<"$body")"
  else
    failed=$((failed + 1))
    echo "FAILED $number${needs:+ (waits for issue $needs)}: $body"
    printf '  %s\n' "${problems[@]}"
    sed 's/^/  | /' <<<"$out"
  fi
}

run_linux() {
  local number=$1 attributes=$2 body=$3 kind=$4
  local root="$work/ex$number" script out status result
  make_tree "$root" "$root/srv/logs" "$root/srv/logs1" "$root/srv/merged"
  body=${body//\/srv\//$root/srv/}
  if [ "$kind" == linux-crontab ]; then
    # As cron runs a crontab: its assignments in the environment, each job's
    # command (after the five time fields) by sh, with \% standing for %.
    script=$(awk '/^[A-Za-z_][A-Za-z0-9_]*=/ { print "export " $0; next }
                  NF > 5 { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); gsub(/\\%/, "%"); print }' <<<"$body")
  else
    script=$body
  fi
  out=$(cd "$root" && PATH="$(dirname "$program"):$PATH" LOCPATH="$work/locale" sh -c "$script" 2>&1 </dev/null)
  status=$?
  result=$(attribute result "$attributes")
  result=${result//\/srv\//$root/srv/}
  check_example "$number" "$attributes" "$3" "$out" "$status" "$result"
}

run_windows() {
  local number=$1 attributes=$2 body=$3
  local root="$work/ex$number" out status result
  make_tree "$root" "$root/D/Logs" "$root/D/Logs1" "$root/E/Merged"
  ln -sfn "$root/D" "$prefix/dosdevices/d:"
  ln -sfn "$root/E" "$prefix/dosdevices/e:"
  # The program where the README installs it, and that folder on the Path.
  { printf '@echo off\r\nset PATH=C:\\Program Files\\Vintrel;%%PATH%%\r\n'
    sed 's/$/\r/' <<<"$body"; } >"$prefix/drive_c/example.cmd"
  out=$("$winerun" --prefix "$prefix" cmd /c 'C:\example.cmd' 2>&1 </dev/null | tr -d '\r')
  status=${PIPESTATUS[0]}
  result=$(attribute result "$attributes")
  if [ -n "$result" ]; then
    result=$(sed -E 's#^([A-Z]):#'"$root"'/\1#; s#\\#/#g' <<<"$result")
  fi
  check_example "$number" "$attributes" "$body" "$out" "$status" "$result"
}

case $system in
  linux)
    # The German locale of the examples, made here when the machine lacks it.
    mkdir -p "$work/locale"
    localedef -c -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null 2>&1 ||
      echo "note: localedef could not make de_DE.UTF-8; its examples run in the C locale"
    ;;
  windows)
    [ -x "$winerun" ] || { echo "no wine-run at $winerun"; exit 1; }
    # The prefix is this test's own, made on first use by wine-run.
    "$winerun" --prefix "$prefix" cmd /c exit 0 >/dev/null 2>&1 </dev/null
    mkdir -p "$prefix/drive_c/Program Files/Vintrel"
    cp "$program" "$prefix/drive_c/Program Files/Vintrel/vintrel.exe"
    ;;
  *)
    echo "unknown system $system"
    exit 2
    ;;
esac

number=0
attributes=
body=
while IFS= read -r line; do
  if [ -z "$attributes" ]; then
    attributes=$line
    body=
    continue
  fi
  if [ "$line" != $'\f' ]; then
    body+=${body:+$'\n'}$line
    continue
  fi
  kind=${attributes%% *}
  if [ "${kind%%-*}" == "$system" ]; then
    number=$((number + 1))
    why=$(attribute cannot "$attributes")
    if [ -n "$why" ]; then
      cannot+=("$number ($why): $(head -n 1 <<<"$body")")
    elif [ "$system" == linux ]; then
      run_linux "$number" "$attributes" "$body" "$kind"
    else
      run_windows "$number" "$attributes" "$body"
    fi
  fi
  attributes=
done < <(extract)

[ "$number" -gt 0 ] || { echo "FAILED: no $system example found in $page"; failed=$((failed + 1)); }
for item in "${cannot[@]}"; do echo "cannot run here: $item"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
