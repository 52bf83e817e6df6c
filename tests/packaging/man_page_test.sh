#!/usr/bin/env bash
# Checks the manual page: groff renders it without a warning, it covers the
# command line and the exit statuses, and it and the package's changelog name
# the program's version. Its Windows variants (the zip's vintrel.txt and
# README.txt) likewise, with Windows' statuses and nothing of Linux's.
#   man_page_test.sh <page> <version> <changelog>
set -uo pipefail
page=$1
version=$2
changelog=$3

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

command -v groff >/dev/null || { echo "groff missing (Debian package groff-base)"; exit 1; }
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
check "groff renders the page without a warning" test -z "$warnings"
[ -z "$warnings" ] || echo "$warnings"

text=$(groff -man -Tascii -rLL=200n -P-cbou "$page" 2>/dev/null)
has() { grep -qF -- "$1" <<<"$text"; }
for item in BaseFolder LogfileNameType FilterDate OutputFileName /delsource /show \
            "LC_TIME=de_DE.UTF-8" ".bak" "Deleting of" "Press any key"; do
  check "the page names $item" has "$item"
done
for status in 0 1 252 253 254 255; do
  check "the page explains exit status $status" grep -qE "^ +$status +[A-Z]" <<<"$text"
done
for section in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  check "the page has the section $section" grep -qx "$section" <<<"$text"
done

for status in 251; do
  check "the page explains exit status $status" grep -qE "^ +$status +[A-Z]" <<<"$text"
done
for item in --help --version "vintrel $version"; do
  check "the page names $item" has "$item"
done

# The Windows manual: what a Windows administrator has instead.
for variant in "-rwindows=1" "-rwindows=1 -rreadme=1"; do
  # shellcheck disable=SC2086
  warnings=$(groff -man -ww -z -Tutf8 $variant "$page" 2>&1)
  check "groff renders the page with $variant without a warning" test -z "$warnings"
done
windows=$(groff -man -Tascii -rLL=200n -rwindows=1 -P-cbou "$page" 2>/dev/null)
readme=$(groff -man -Tascii -rLL=200n -rwindows=1 -rreadme=1 -P-cbou "$page" 2>/dev/null)
for status in 0 1 -1 -2 -3 -4 -5; do
  check "the Windows manual explains exit status $status" grep -qE "^ +$status +[A-Z]" <<<"$windows"
  check "the Windows README explains exit status $status" grep -qE "^ +$status +[A-Z]" <<<"$readme"
done
for word in flock LC_TIME xdg-open crontab /srv/ 255 253 setx\ PATH; do
  check "the Windows manual does not speak of $word" bash -c '! grep -qF -- "$1" <<<"$2"' _ "$word" "$windows"
done
for item in 'C:\Program Files\Vintrel\vintrel.exe' "SetEnvironmentVariable('Path'" '"D:\Logs\Plant 2"' \
            '"D:\Logs\"' "(Get-Date).AddDays(-1).ToString('yyyyMMdd', [Globalization.CultureInfo]::InvariantCulture)" \
            "Task Scheduler" 0xFFFFFFFD "file is in use" "Waiting for a key" UTF-8 /? vintrel.txt \
            "if not %ERRORLEVEL%==0" '\\fileserver\logs' "vintrel-\$day.txt"; do
  check "the Windows README names $item" grep -qF -- "$item" <<<"$readme"
done

check "the page is of version $version" grep -qE "^\.TH VINTREL 1 [^ ]+ \"vintrel $version\"" "$page"
top=$(head -n 1 "$changelog")
check "the changelog's latest entry is version $version" grep -qE "^vintrel \($version\) " <<<"$top"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
