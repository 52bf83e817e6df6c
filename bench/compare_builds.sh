#!/usr/bin/env bash
# Times two builds of vintrel in turns on the trees of make bench, each run
# alone (its outputs removed and the disk synced before it, outside the
# timing), and prints each build's median wall and processor time per tree,
# and the ratios to the first tree's.
#
#   bench/compare_builds.sh BEFORE AFTER [TREE...]
#
# The trees default to the few, many and swarm sets of make bench, which must
# have been kept: make bench SETS="few many swarm" KEEP_TREES=1. Settings:
# RUNS (default 9), BENCH_DIR (default build-bench/trees), LAYOUT (default 1).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 2 ]] || {
  sed -n '2,11p' "$0" >&2
  exit 2
}
builds=("$1" "$2")
shift 2
BENCH_DIR=${BENCH_DIR:-$top/build-bench/trees}
RUNS=${RUNS:-9}
LAYOUT=${LAYOUT:-1}
trees=("$@")
[[ ${#trees[@]} -gt 0 ]] || trees=("$BENCH_DIR/few" "$BENCH_DIR/many" "$BENCH_DIR/swarm")
for tree in "${trees[@]}"; do [[ -d $tree ]] || { echo "compare_builds: no tree $tree" >&2; exit 1; }; done
command -v /usr/bin/time >/dev/null || { echo "compare_builds: /usr/bin/time is missing" >&2; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
for ((run = 1; run <= RUNS; run++)); do
  for b in 0 1; do
    for tree in "${trees[@]}"; do
      rm -f "$tree/merged.txt" "$tree/merged.bak"
      sync
      tv=$(mktemp)
      start=$EPOCHREALTIME
      /usr/bin/time -f '%U %S' -o "$tv" env LC_ALL=C.UTF-8 "${builds[$b]}" "$tree" "$LAYOUT" 20190524 merged.txt \
        >/dev/null 2>&1 </dev/null || echo "compare_builds: ${builds[$b]} failed on $tree" >&2
      end=$EPOCHREALTIME
      read -r user sys <"$tv"
      rm -f "$tv"
      echo "$b $(basename "$tree") $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" >>"$raw"
    done
  done
done
for tree in "${trees[@]}"; do rm -f "$tree/merged.txt" "$tree/merged.bak"; done

median() { # build tree field
  awk -v b="$1" -v t="$2" -v f="$3" '$1 == b && $2 == t { v[++n] = $f }
    END { for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
          printf "%.3f", (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }' "$raw"
}
first=$(basename "${trees[0]}")
printf '%-8s %-10s %9s %9s %9s %9s\n' build tree "wall s" "cpu s" "wall x" "cpu x"
for b in 0 1; do
  for tree in "${trees[@]}"; do
    t=$(basename "$tree")
    wall=$(median "$b" "$t" 3)
    cpu=$(median "$b" "$t" 4)
    printf '%-8s %-10s %9s %9s %9s %9s\n' "$([[ $b == 0 ]] && echo before || echo after)" "$t" "$wall" "$cpu" \
      "$(awk -v a="$wall" -v b="$(median "$b" "$first" 3)" 'BEGIN { printf "%.2f", a / b }')" \
      "$(awk -v a="$cpu" -v b="$(median "$b" "$first" 4)" 'BEGIN { printf "%.2f", a / b }')"
  done
done
