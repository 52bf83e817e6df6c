#!/usr/bin/env bash
# The job done with standard tools, as a user would script it: keep the entry
# lines of each of the day's files behind the system's name, merge them by time
# with `sort -m`, then drop repeated lines with awk. Same arguments and the same
# two files as vintrel: OUTPUT (no repeats) and OUTPUT's .bak (the merge).
#
#   sort_merge.sh BASE LAYOUT DAY OUTPUT
set -euo pipefail
base=${1%/} layout=$2 day=$3 out=$4
export LC_ALL=C
merged="$base/${out%.*}.bak"

fds=()
while IFS= read -r -d '' file; do
  stem=${file##*/}
  stem=${stem%.*}
  date_part=$stem
  [[ $stem == ?*-* ]] && date_part=${stem%%-*}
  date_part=${date_part%% }
  [[ $date_part == "$day" ]] || continue
  if [[ $layout == 0 ]]; then
    system=${file%/*}
    system=${system##*/}
  else
    system=$stem
    if [[ $stem == ?*-* ]]; then
      system=${stem#*-}
      system=${system# }
    fi
  fi
  # One decorating awk per source, each feeding sort through a descriptor.
  exec {fd}< <(awk -F'\t' -v name="$system" \
    'NF >= 3 && $1 ~ /^ *[0-9][0-9]?[.\/-][0-9][0-9]?[.\/-][0-9][0-9][0-9][0-9] *$/ { print name "\t" $0 }' "$file")
  fds+=("/dev/fd/$fd")
done < <(find "$base" -type f -iname '*.log' -print0 | sort -z)

[[ ${#fds[@]} -gt 0 ]] || { echo "No logfiles to merge found!" >&2; exit 1; }

{
  printf 'Orlavi: Version 2, 3, 1, 0\r\n\r\nSystem Name\tDate\tTime\tDuration\tEvent\tState\t\r\n'
  # Times are fixed width (08:15:30,123), so the text order is the time order;
  # -s keeps equal stamps in the order of the sources.
  sort -m -s -t $'\t' -k3,3 "${fds[@]}"
} > "$merged"

awk '{ sub(/^[ \t\r\v\f]+/, ""); sub(/[ \t\r\v\f]+$/, ""); if ($0 == "") $0 = " "; if (!seen[$0]++) printf "%s\r\n", $0 }' \
  "$merged" > "$base/$out"
