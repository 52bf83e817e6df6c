#!/usr/bin/env bash
# Checks the manual page: groff renders it without a warning, it covers the
# command line and the exit statuses, and it and the package's changelog name
# the program's version.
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

check "the page is of version $version" grep -qE "^\.TH VINTREL 1 [^ ]+ \"vintrel $version\"" "$page"
top=$(head -n 1 "$changelog")
check "the changelog's latest entry is version $version" grep -qE "^vintrel \($version\) " <<<"$top"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
