#!/usr/bin/env bash
# Checks the bash completion of vintrel: completes command lines the way bash
# does on TAB and compares the offers.
#   bash_completion_test.sh <completion script> [bash_completion]
set -uo pipefail
script=$1
framework=${2:-/usr/share/bash-completion/bash_completion}
[ -r "$framework" ] || { echo "missing $framework (Debian package bash-completion)"; exit 1; }
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs/SYS-A" "$work/logs/Plant 2" "$work/lost"
touch "$work/logs/20190524 - SYS-B.log" "$work/lower.txt"
cd "$work" || exit 1

passed=0
failed=0

# offers WORD... : the completions for the command line WORD..., cursor at the
# end of the last word, one per line in sorted order.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vintrel vintrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

check() {
  local name=$1 expected=$2 actual
  shift 2
  actual=$(offers "$@")
  if [ "$actual" == "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s: vintrel %s\n  expected: %q\n  actual:   %q\n' "$name" "${*:2}" "$expected" "$actual"
  fi
}

nl=$'\n'
check "folders first" "logs${nl}lost" vintrel ""
check "folders by prefix" "logs" vintrel "log"
check "folders below" "logs/Plant 2${nl}logs/SYS-A" vintrel "logs/"
check "help and version" "--help${nl}--version" vintrel "-"
check "version by prefix" "--version" vintrel "--v"
check "layouts" "0${nl}1" vintrel logs ""
check "one layout" "1" vintrel logs "1"
check "no day offered" "" vintrel logs 0 ""
check "no output name offered" "" vintrel logs 0 20190524 ""
check "both options" "/delsource${nl}/show" vintrel logs 0 20190524 merged.txt ""
check "an option by prefix" "/show" vintrel logs 0 20190524 merged.txt "/s"
check "letter case" "/delsource" vintrel logs 0 20190524 merged.txt "/DEL"
check "an option given" "/delsource" vintrel logs 0 20190524 merged.txt /SHOW ""
check "both given" "" vintrel logs 0 20190524 merged.txt /show /delsource ""

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
