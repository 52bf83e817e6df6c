#!/usr/bin/env bash
# Times vintrel against the I/O floor and against peers doing the same job, on
# generated day trees, and prints a table of medians, peak memory and ratios.
#
#   bench/run_bench.sh            (or: make bench)
#
# Settings, from the environment (make passes them on):
#   SETS          sets to run, in order (default "small few many swarm big"; "all" = the same)
#                   small  100 MB in 8 sources          big    1 GB in 16 sources
#                   few    100 MB in 8 sources, the layout of many and swarm
#                   many   100 MB in 500 sources        swarm  100 MB in 5,000 sources
#                   tiny   10 MB in 4 sources, a smoke test of the runner itself
#                 (few, many and swarm are one day's bytes written by ever more
#                 systems; they are also read by open_read_floor, which only
#                 opens, locks and reads the sources as the merge does)
#                   big16m 1 GB in 16 sources with VINTREL_MEMORY_LIMIT=16M
#                   huge   10 GB in 16 sources with VINTREL_MEMORY_LIMIT=256M (about 60 GB free
#                          with PEERS=none, 100 GB with the peers)
#                 (the last two are not in "all"; in both, one system's clock goes back an
#                 hour early in the day, so that the day needs the index of every line)
#   RUNS          timed runs of vintrel and the floor per set (default 3)
#   PEER_RUNS     timed runs of each peer per set, in the first rounds (default RUNS)
#   PEERS         peers to time: "sort python", a subset, or "none" (default both)
#   PEER_TIMEOUT  seconds a peer run may take before it is stopped (default 150)
#   BENCH_BUILD   build folder (default build-bench)
#   BENCH_DIR     scratch folder for the trees (default $BUILD/trees)
#   KEEP_TREES=1  keep the generated trees (they are regenerated otherwise)
#   SEED          generator seed (default 1)
#
# The runs are interleaved (vintrel, floor, peers, vintrel, floor, peers, ...)
# so that a noisy machine disturbs every tool alike; the ratios are the figures
# to compare, the seconds depend on the machine.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BENCH_BUILD:-$top/build-bench}
case $BUILD in /*) ;; *) BUILD=$top/$BUILD ;; esac
BENCH_DIR=${BENCH_DIR:-$BUILD/trees}
SETS=${SETS:-all}
RUNS=${RUNS:-3}
PEER_RUNS=${PEER_RUNS:-$RUNS}
PEERS=${PEERS:-sort python}
PEER_TIMEOUT=${PEER_TIMEOUT:-150}
VINTREL_TIMEOUT=${VINTREL_TIMEOUT:-300}
SEED=${SEED:-1}
JOBS=${JOBS:-2}
DAY=20190524
[[ $SETS == all ]] && SETS="small few many swarm big"
[[ $PEERS == none ]] && PEERS=""

die() { echo "run_bench: $*" >&2; exit 1; }

# name -> sources, bytes, layout, memory limit ("-": the default), clock set
# back (0 or 1)
set_params() {
  case $1 in
    tiny) echo "4 10000000 1 - 0" ;;
    small) echo "8 100000000 0 - 0" ;;
    big) echo "16 1000000000 0 - 0" ;;
    few) echo "8 100000000 1 - 0" ;;
    many) echo "500 100000000 1 - 0" ;;
    swarm) echo "5000 100000000 1 - 0" ;;
    big16m) echo "16 1000000000 0 16M 1" ;;
    huge) echo "16 10000000000 0 256M 1" ;;
    *) die "unknown set '$1' (tiny, small, big, few, many, swarm, big16m, huge, all)" ;;
  esac
}
for s in $SETS; do set_params "$s" >/dev/null; done
for p in $PEERS; do
  case $p in sort | python) ;; *) die "unknown peer '$p' (sort, python)" ;; esac
done

# --- build --------------------------------------------------------------------
"$top/scripts/setup" bench
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (package 'time')"
cmake -S "$top" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVINTREL_BENCH=ON -DVINTREL_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target vintrel gen_day_tree open_read_floor
vintrel=$BUILD/vintrel
generator=$BUILD/bench/gen_day_tree
open_floor=$BUILD/bench/open_read_floor
if [[ " $PEERS " == *" python "* ]] && ! command -v python3 >/dev/null; then
  echo "run_bench: python3 not found, the Python peer is left out" >&2
  PEERS=${PEERS/python/}
fi

mkdir -p "$BENCH_DIR"
results=$BUILD/bench-results
mkdir -p "$results"
stamp=$(date -u +%Y%m%dT%H%M%SZ)
raw=$results/runs-$stamp.csv
table=$results/table-$stamp.txt
echo "set,tool,run,seconds,max_rss_kib,status,user_s,sys_s" >"$raw"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# --- helpers ------------------------------------------------------------------
# Runs a command under /usr/bin/time -v with a time limit; sets LAST_SECONDS,
# LAST_RSS_KIB, LAST_USER and LAST_SYS (processor seconds of the command and
# its children) and LAST_STATUS (0 ok, 124 stopped by the limit, else failed).
timed() {
  local limit=$1 log=$2
  shift 2
  local tv start end
  tv=$(mktemp)
  start=$EPOCHREALTIME
  set +e
  /usr/bin/time -v -o "$tv" timeout "$limit" "$@" >"$log" 2>&1 </dev/null
  LAST_STATUS=$?
  set -e
  end=$EPOCHREALTIME
  LAST_SECONDS=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  LAST_RSS_KIB=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tv")
  LAST_USER=$(awk -F': ' '/User time \(seconds\)/ { print $2 }' "$tv")
  LAST_SYS=$(awk -F': ' '/System time \(seconds\)/ { print $2 }' "$tv")
  rm -f "$tv"
}

free_kib() { df -Pk "$1" | awk 'NR == 2 { print $4 }'; }

outputs_of() { # tool tree -> the files that tool writes
  case $1 in
    vintrel) echo "$2/merged.txt $2/merged.bak" ;;
    floor) echo "$2/floor.a $2/floor.b" ;;
    openfloor) ;;
    sort) echo "$2/sort.txt $2/sort.bak" ;;
    python) echo "$2/python.txt $2/python.bak" ;;
  esac
}

run_tool() { # set tool tree layout list run
  local set=$1 tool=$2 tree=$3 layout=$4 list=$5 run=$6 log=$results/$1-$2.log
  # shellcheck disable=SC2046
  rm -f $(outputs_of "$tool" "$tree")
  case $tool in
    vintrel) timed "$TOOL_TIMEOUT" "$log" env LC_ALL=C.UTF-8 ${MEMORY_LIMIT:+VINTREL_MEMORY_LIMIT=$MEMORY_LIMIT} \
      "$vintrel" "$tree" "$layout" "$DAY" merged.txt ;;
    floor) timed "$TOOL_TIMEOUT" "$log" sh -c 'xargs -0 cat <"$1" >"$2" && cat "$2" >"$3"' floor "$list" "$tree/floor.a" "$tree/floor.b" ;;
    openfloor) timed "$TOOL_TIMEOUT" "$log" "$open_floor" --list "$list" ;;
    sort) timed "$PEER_TIMEOUT" "$log" "$top/bench/peers/sort_merge.sh" "$tree" "$layout" "$DAY" sort.txt ;;
    python) timed "$PEER_TIMEOUT" "$log" python3 "$top/bench/peers/heapq_merge.py" "$tree" "$layout" "$DAY" python.txt ;;
  esac
  local status=ok
  [[ $LAST_STATUS -eq 124 ]] && status=timeout
  [[ $LAST_STATUS -ne 0 && $LAST_STATUS -ne 124 ]] && status="failed($LAST_STATUS)"
  echo "$set,$tool,$run,$LAST_SECONDS,$LAST_RSS_KIB,$status,$LAST_USER,$LAST_SYS" >>"$raw"
  printf '  %-7s run %d: %8.3f s %8.1f MiB  user %6.2f s  sys %6.2f s  %s\n' "$tool" "$run" "$LAST_SECONDS" \
    "$(awk -v k="$LAST_RSS_KIB" 'BEGIN { print k / 1024 }')" "$LAST_USER" "$LAST_SYS" "$status"
}

lines_of() { [[ -f $1 ]] && wc -l <"$1" || echo missing; }

# --- the sets -----------------------------------------------------------------
# The open floor only where the sources are many.
tools_of() {
  case $1 in
    few | many | swarm) echo "vintrel floor openfloor $PEERS" ;;
    *) echo "vintrel floor $PEERS" ;;
  esac
}
is_peer() { [[ $1 == sort || $1 == python ]]; }
checks=()
for set in $SETS; do
  read -r sources bytes layout limit clock_back <<<"$(set_params "$set")"
  MEMORY_LIMIT=""
  [[ $limit != - ]] && MEMORY_LIMIT=$limit
  # The limit grows with the set: 10 GB take minutes.
  TOOL_TIMEOUT=$((VINTREL_TIMEOUT * (bytes / 1000000000 + 1)))
  tree=$BENCH_DIR/$set
  mb=$((bytes / 1000000))
  echo "=== $set: $mb MB in $sources sources, layout $layout${MEMORY_LIMIT:+, VINTREL_MEMORY_LIMIT=$MEMORY_LIMIT}"

  # The tree, vintrel's two files, those of a run without the limit (or of a
  # peer, which keeps a copy of the lines in its temporary files too), the
  # scratch files, a margin.
  if [[ -z $PEERS ]]; then
    need_kib=$((bytes / 1024 * 6 + 1048576))
  else
    need_kib=$((bytes / 1024 * 9 + 1048576))
  fi
  have_kib=$(free_kib "$BENCH_DIR")
  [[ $have_kib -ge $need_kib ]] || die "$BENCH_DIR has $((have_kib / 1024)) MiB free, $set needs $((need_kib / 1024)) MiB"

  summary=$tree.summary
  want="$sources $bytes $layout $SEED $clock_back"
  if [[ ! -f $summary || $(head -1 "$summary") != "$want" ]]; then
    rm -rf "$tree" "$summary"
    echo "  generating $tree"
    gen=$("$generator" --out "$tree" --systems "$sources" --size "$bytes" --layout "$layout" --seed "$SEED" \
      --day "$DAY" --clock-back "$clock_back")
    printf '%s\n%s\n' "$want" "$gen" >"$summary"
  fi
  gen=$(sed -n 2p "$summary")
  echo "  $gen"
  entries=$(sed 's/.*entries=\([0-9]*\).*/\1/' <<<"$gen")
  repeats=$(sed 's/.*repeats=\([0-9]*\).*/\1/' <<<"$gen")
  tree_bytes=$(sed 's/.*bytes=\([0-9]*\).*/\1/' <<<"$gen")

  list=$BENCH_DIR/$set.sources
  find "$tree" -type f -name '*.log' -print0 | sort -z >"$list"
  # Every tool reads the tree from the page cache, and none pays for the
  # writing back of another's files. One untimed round of vintrel and the
  # floor first: on a virtual machine the first touch of fresh memory (as new
  # page-cache pages) costs far more than the copy into it.
  sync
  xargs -0 cat <"$list" >/dev/null
  for tool in vintrel floor; do
    run_tool "$set" "$tool" "$tree" "$layout" "$list" 0 >/dev/null
    # shellcheck disable=SC2046
    [[ $tool == floor ]] && rm -f $(outputs_of floor "$tree")
    sync
  done
  sed -i "/^$set,[a-z]*,0,/d" "$raw"

  tools=$(tools_of "$set")
  for ((run = 1; run <= RUNS; run++)); do
    for tool in $tools; do
      is_peer "$tool" && [[ $run -gt $PEER_RUNS ]] && continue
      run_tool "$set" "$tool" "$tree" "$layout" "$list" "$run"
      # The floor's copies are of no further use; at 10 GB they take 20 GB.
      # shellcheck disable=SC2046
      [[ $tool == floor ]] && rm -f $(outputs_of floor "$tree")
      sync
      if [[ $run -eq 1 && $tool == vintrel ]]; then
        # The merge keeps every entry, the rewrite drops exactly the repeats.
        got_merged=$(lines_of "$tree/merged.bak")
        got_unique=$(lines_of "$tree/merged.txt")
        if [[ $LAST_STATUS -ne 0 || $got_merged != $((entries + 3)) || $got_unique != $((entries - repeats + 3)) ]]; then
          echo "  SANITY FAILED: exit $LAST_STATUS, merged.bak $got_merged lines (want $((entries + 3))), merged.txt $got_unique lines (want $((entries - repeats + 3)))" >&2
          tail -5 "$results/$set-vintrel.log" >&2
          checks+=("$set: sanity check FAILED")
        else
          echo "  sanity: $((entries)) entries merged, $((entries - repeats)) after removing repeats"
        fi
        # Past the memory limit, the same reduced file as without one.
        if [[ -n $MEMORY_LIMIT && $LAST_STATUS -eq 0 ]]; then
          env LC_ALL=C.UTF-8 "$vintrel" "$tree" "$layout" "$DAY" unlimited.txt >/dev/null 2>&1 || true
          if cmp -s "$tree/merged.txt" "$tree/unlimited.txt" && cmp -s "$tree/merged.bak" "$tree/unlimited.bak"; then
            echo "  limit: both files identical to those of a run without the limit"
          else
            echo "  LIMIT CHECK FAILED: the files differ from those of a run without the limit" >&2
            checks+=("$set: files with the limit differ from those without")
          fi
          rm -f "$tree/unlimited.txt" "$tree/unlimited.bak"
        fi
      fi
      if [[ $tool == vintrel ]]; then
        # Nothing of the run's own is left beside the result.
        left=$(find "$tree" -maxdepth 1 -type f ! -name '*.log' ! -name 'merged.txt' ! -name 'merged.bak' \
          ! -name 'floor.*' ! -name 'sort.*' ! -name 'python.*' | head -3)
        if [[ -n $left ]]; then
          echo "  LEFT OVER after vintrel: $left" >&2
          checks+=("$set: vintrel left files behind: $left")
        fi
      fi
      if [[ $run -eq 1 && ($tool == sort || $tool == python) && $LAST_STATUS -eq 0 && -f $tree/merged.txt ]]; then
        if cmp -s "$tree/merged.bak" "$tree/$tool.bak" && cmp -s "$tree/merged.txt" "$tree/$tool.txt"; then
          echo "  $tool peer: both files identical to vintrel's"
        else
          echo "  $tool peer: output differs from vintrel's"
        fi
      fi
    done
  done
  # shellcheck disable=SC2046
  for tool in $tools; do rm -f $(outputs_of "$tool" "$tree"); done
  [[ ${KEEP_TREES:-0} == 1 ]] || rm -rf "$tree" "$summary"
  rm -f "$list"
  echo "$set $sources $tree_bytes" >>"$raw.sets"
done

# --- the table ----------------------------------------------------------------
# med SET TOOL [FIELD]: median of a field of the runs (4 wall seconds, 7 user,
# 8 system, "cpu" user + system); "timeout" when the median run was stopped
# by the limit, "failed" when any run failed.
med() {
  awk -F, -v s="$1" -v t="$2" -v f="${3:-4}" '
    $1 == s && $2 == t {
      if ($6 == "ok") v[++n] = (f == "cpu") ? $7 + $8 : $f
      else if ($6 == "timeout") v[++n] = 1e18
      else bad = 1
    }
    END {
      if (bad || n == 0) { print "failed"; exit }
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
      m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      print (m >= 1e18) ? "timeout" : m
    }' "$raw"
}
peak_mib() { awk -F, -v s="$1" -v t="$2" '$1 == s && $2 == t && $5 > m { m = $5 } END { printf "%.1f", m / 1024 }' "$raw"; }
ok_runs() { awk -F, -v s="$1" -v t="$2" '$1 == s && $2 == t && $6 == "ok" { n++ } END { print n + 0 }' "$raw"; }
# ratio A B: A / B, or a bound when A timed out; "-" when it means nothing.
ratio() {
  awk -v a="$1" -v b="$2" -v lim="$PEER_TIMEOUT" 'BEGIN {
    if (a == "failed" || b == "failed" || b == "timeout" || b + 0 <= 0) print "-"
    else if (a == "timeout") printf ">%.1f\n", lim / b
    else printf "%.2f\n", a / b
  }'
}

{
  printf '%-6s %-8s %-9s %5s %10s %8s %8s %10s %9s %9s %11s\n' set sources tool ok "median s" "user s" "sys s" \
    "peak MiB" "x floor" "cpu x fl" "x vintrel"
  while read -r set sources tree_bytes; do
    floor=$(med "$set" floor)
    floor_cpu=$(med "$set" floor cpu)
    vin=$(med "$set" vintrel)
    for tool in $(tools_of "$set"); do
      m=$(med "$set" "$tool")
      shown=$m
      [[ $m == timeout ]] && shown=">$PEER_TIMEOUT"
      [[ $m != timeout && $m != failed ]] && shown=$(printf '%.3f' "$m")
      rv="-"
      is_peer "$tool" && rv=$(ratio "$m" "$vin")
      fl="-"
      [[ $tool != floor ]] && fl=$(ratio "$m" "$floor")
      cfl="-"
      [[ $tool != floor ]] && cfl=$(ratio "$(med "$set" "$tool" cpu)" "$floor_cpu")
      user=$(med "$set" "$tool" 7)
      sys=$(med "$set" "$tool" 8)
      [[ $user != timeout && $user != failed ]] && user=$(printf '%.2f' "$user")
      [[ $sys != timeout && $sys != failed ]] && sys=$(printf '%.2f' "$sys")
      runs=$RUNS
      is_peer "$tool" && runs=$PEER_RUNS
      printf '%-6s %-8s %-9s %5s %10s %8s %8s %10s %9s %9s %11s\n' "$set" "$sources" "$tool" \
        "$(ok_runs "$set" "$tool")/$runs" "$shown" "$user" "$sys" "$(peak_mib "$set" "$tool")" "$fl" "$cfl" "$rv"
    done
  done <"$raw.sets"
} | tee "$table"

# --- the targets --------------------------------------------------------------
has_set() { awk -v s="$1" '$1 == s { f = 1 } END { exit !f }' "$raw.sets"; }
# check TEXT VALUE OP LIMIT
check() {
  local verdict=FAIL
  [[ $2 != - ]] && awk -v v="${2#>}" -v l="$4" "BEGIN { exit !(v $3 l) }" && verdict=PASS
  printf '  %-58s %8s  %s %s  %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

{
  echo
  echo "Targets:"
  if has_set big; then
    vin=$(med big vintrel)
    gb=$(awk '$1 == "big" { print $3 / 1e9 }' "$raw.sets")
    check "big: vintrel wall time / floor's" "$(ratio "$vin" "$(med big floor)")" "<=" 2.0
    check "big: vintrel processor time / floor's" "$(ratio "$(med big vintrel cpu)" "$(med big floor cpu)")" "<=" 2.0
    check "big: vintrel user time, s per GB" "$(ratio "$(med big vintrel 7)" "$gb")" "<=" 1.0
    best=""
    for p in $PEERS; do
      m=$(med big "$p")
      [[ $m == failed ]] && continue
      [[ $m == timeout ]] && m=$PEER_TIMEOUT
      if [[ -z $best ]] || awk -v a="$m" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$m; fi
    done
    [[ -n $best ]] && check "big: fastest peer / vintrel" "$(ratio "$best" "$vin")" ">=" 15
    check "big: vintrel peak RSS, MiB" "$(peak_mib big vintrel)" "<=" 256
  fi
  # The same day's bytes written by 8, 500 and 5,000 systems, in one layout.
  if has_set few; then
    few_wall=$(med few vintrel)
    few_cpu=$(med few vintrel cpu)
    has_set many && check "many: vintrel wall time, 500 sources / 8" "$(ratio "$(med many vintrel)" "$few_wall")" "<=" 1.3
    if has_set swarm; then
      check "swarm: vintrel wall time, 5,000 sources / 8" "$(ratio "$(med swarm vintrel)" "$few_wall")" "<=" 2.0
      check "swarm: vintrel processor time, 5,000 sources / 8" "$(ratio "$(med swarm vintrel cpu)" "$few_cpu")" "<=" 2.0
      # What 5,000 sources cost over 8, against what only opening, locking
      # and reading them costs over 8.
      extra=$(awk -v a="$(med swarm vintrel cpu)" -v b="$few_cpu" 'BEGIN { print a - b }')
      floor_extra=$(awk -v a="$(med swarm openfloor cpu)" -v b="$(med few openfloor cpu)" 'BEGIN { print a - b }')
      check "swarm: vintrel's added processor time / the open floor's" "$(ratio "$extra" "$floor_extra")" "<=" 1.2
    fi
  fi
  has_set swarm && check "swarm: vintrel peak RSS, MiB" "$(peak_mib swarm vintrel)" "<=" 64
  for s in big16m huge; do
    has_set "$s" || continue
    read -r _ _ _ limit _ <<<"$(set_params "$s")"
    limit_mib=$(awk -v l="$limit" 'BEGIN { n = l + 0; u = substr(l, length(l)); print (u == "G") ? n * 1024 : (u == "M") ? n : n / 1024 }')
    check "$s: vintrel wall time / floor's" "$(ratio "$(med "$s" vintrel)" "$(med "$s" floor)")" "<=" 3.5
    check "$s: vintrel peak RSS over the limit, MiB" "$(awk -v p="$(peak_mib "$s" vintrel)" -v l="$limit_mib" 'BEGIN { printf "%.1f", p - l }')" "<=" 64
  done
  if has_set swarm; then
    check "swarm: vintrel runs that succeeded on 5,000 sources" "$(ok_runs swarm vintrel)" ">=" "$RUNS"
  fi
  for c in "${checks[@]}"; do echo "  $c"; done
  echo
  echo "Machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'), $(awk '/MemTotal/ { printf "%.1f GiB RAM", $2 / 1048576 }' /proc/meminfo), kernel $(uname -r)"
  echo "Runs: $raw"
} | tee -a "$table"
rm -f "$raw.sets"
[[ ${#checks[@]} -eq 0 ]]
