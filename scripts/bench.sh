#!/usr/bin/env bash
# Builds and runs the benchmarks in X servers of their own and prints the
# figures of this state ("after") beside those of the state before the work
# on speed and memory ("before", commit $BASELINE): the same benchmark
# programs, built once against that commit's code in build-bench-before/.
# Run it on an idle machine: other work on the two cores changes the times.
#   scripts/bench.sh [--no-before] [--no-levers]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BASELINE=9e47253
before=1
levers=1
for arg in "$@"; do
  case "$arg" in
    --no-before) before=0 ;;
    --no-levers) levers=0 ;;
    *) echo "usage: scripts/bench.sh [--no-before] [--no-levers]" >&2; exit 1 ;;
  esac
done

"$top/scripts/setup.sh" --packages libjpeg-turbo-progs
cmake --build "$top/build" -j2 --target browser_bench run_bench image_bench webkit_floor history_bench list_bench \
  list_memory_bench settings_bench \
  trevano start_bench minimal_dialog serp_check
if [ "$before" = 1 ]; then
  src="$top/build-bench-before/src"
  if [ ! -f "$src/.baseline-$BASELINE" ]; then
    rm -rf "$src" && mkdir -p "$src"
    git -C "$top" archive "$BASELINE" | tar -x -C "$src"
    touch "$src/.baseline-$BASELINE"
  fi
  # Today's benchmark programs against the old code.
  rm -rf "$src/bench" && cp -r "$top/bench" "$src/bench"
  cmake -S "$src" -B "$top/build-bench-before/build" >/dev/null
  cmake --build "$top/build-bench-before/build" -j2 --target browser_bench run_bench
fi

export NO_AT_BRIDGE=1
xvfb="$top/tests/support/with-xvfb.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "== bare WebKitGTK (the floor): ten views, ten pages each, links read with one script"
"$xvfb" "$top/build/bench/webkit_floor" --shared --no-gpu | tee "$out/floor"
echo "== bare WebKitGTK on heavy result pages (about 1.2 MB each: scripts, styles, images, slow subresources)"
"$xvfb" "$top/build/bench/webkit_floor" --shared --no-gpu --heavy | tee "$out/floor-heavy"
echo "== browser drivers (after)"
"$xvfb" "$top/build/bench/browser_bench" | tee "$out/drivers-after"
# The time from the close box (printed by run_bench) to the end of its process.
process_end() { awk -v end="$(date +%s.%N)" '/^close box at/ { printf "%.2f", end - $4 }' "$1"; }
echo "== whole runs (after), Start pressed as soon as the keywords are typed"
"$xvfb" "$top/build/bench/run_bench" | tee "$out/run-after"
echo "the process ended $(process_end "$out/run-after") s after the close box" | tee -a "$out/run-after"
echo "== whole runs (after) on heavy result pages, Start pressed as soon as the keywords are typed"
"$xvfb" "$top/build/bench/run_bench" --heavy | tee "$out/run-heavy"
echo "== whole runs (after), the browser objects made while the user types"
"$xvfb" "$top/build/bench/run_bench" --prepared | tee "$out/run-prepared"
if [ "$before" = 1 ]; then
  echo "== browser drivers (before)"
  "$xvfb" "$top/build-bench-before/build/bench/browser_bench" | tee "$out/drivers-before"
  echo "== whole runs (before)"
  "$xvfb" "$top/build-bench-before/build/bench/run_bench" | tee "$out/run-before"
  echo "the process ended $(process_end "$out/run-before") s after the close box" | tee -a "$out/run-before"
fi

if [ "$levers" = 1 ]; then
  echo "== each engine setting alone, whole runs: peak memory and the second round"
  for lever in none share nogpu nopagecache viewer pressure share,nogpu,nopagecache; do
    "$xvfb" "$top/build/bench/run_bench" --levers "$lever" >"$out/lever" 2>/dev/null || true
    printf '  %-26s %s; round 2: %s\n' "$lever" \
      "$(grep -o 'peak memory.*' "$out/lever")" \
      "$(grep '^round 2' "$out/lever" | grep -o 'absent (100 pages): [0-9.]* s')"
  done
  echo "== each engine setting alone, bare WebKitGTK: peak memory, the second round"
  for lever in "" --viewer --no-page-cache --no-gpu --pressure --shared "--shared --no-gpu --release"; do
    "$xvfb" "$top/build/bench/webkit_floor" $lever >"$out/lever" 2>/dev/null || true
    printf '  %-26s %s; round 2: %s\n' "${lever:-(none)}" "$(grep -o 'peak memory.*' "$out/lever")" \
      "$(grep '^round 2' "$out/lever" | grep -o 'in [0-9.]* s')"
  done
fi

echo "== images"
"$top/build/bench/image_bench"

# The history of a year (its result pages kept) and the window on it; the
# state before kept no pages, so there is nothing to set beside it.
echo "== history file: a year of ten keywords, page limit 25, five competitors"
"$xvfb" "$top/build/bench/history_bench" --window | tee "$out/history"

echo "== start to the dialog on the screen, beside a minimal wx dialog"
"$xvfb" "$top/build/bench/start_bench" "$top/build/trevano" "$top/build/bench/minimal_dialog" 30 | tee "$out/start"

# A keyword list of 200 rows beside twenty runs of ten, each way in a
# process of its own, alternately, three times; the medians count.
echo "== keyword list: 200 rows (--pause 0 --parallel 10) and twenty runs of ten keywords"
for i in 1 2 3; do
  "$xvfb" "$top/build/bench/list_bench" --list 2>/dev/null | grep searches | tee -a "$out/list"
  "$xvfb" "$top/build/bench/list_bench" --runs 2>/dev/null | grep searches | tee -a "$out/runs"
done
echo "== keyword list of 10,000 rows: the program's own memory every 1,000 lines"
"$xvfb" "$top/build/bench/list_memory_bench" "$top/build/trevano" 10000 2>/dev/null | tail -1
echo "== a settings file of 10 MB, read at start and written at close"
"$top/build/bench/settings_bench"
median() { grep -o "$2" "$1" | grep -o '[0-9][0-9.]*$' | sort -n | sed -n 2p; }
list_s=$(median "$out/list" 'in [0-9.]*')
runs_s=$(median "$out/runs" 'in [0-9.]*')
list_m=$(median "$out/list" 'processes: [0-9.]*')
runs_m=$(median "$out/runs" 'processes: [0-9.]*')

# The figures the work is judged by.
# The last number of the first match of pattern $2 in file $1.
num() { grep -o "$2" "$1" | head -1 | grep -o '[0-9][0-9.]*$'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
# "-" when the window was not measured.
history=$(num "$out/history" 'history window (worst, [a-z ]*): chart painted [0-9.]*' || echo -)
round1=$(num "$out/run-after" 'round 1: domain absent (100 pages): [0-9.]*')
round1p=$(num "$out/run-prepared" 'round 1: domain absent (100 pages): [0-9.]*')
round2=$(num "$out/run-prepared" 'round 2: domain absent (100 pages): [0-9.]*')
floor2=$(num "$out/floor" 'round 2: 100 pages in [0-9.]*')
peak=$(num "$out/run-after" 'peak memory with web processes: [0-9.]*')
close=$(num "$out/run-after" 'process ended [0-9.]*')
echo
echo "== summary (before: commit $BASELINE)"
if [ "$before" = 1 ]; then
  bpeak=$(num "$out/run-before" 'peak memory with web processes: [0-9.]*')
  b1=$(num "$out/run-before" 'round 1: domain absent (100 pages): [0-9.]*')
  b2=$(num "$out/run-before" 'round 2: domain absent (100 pages): [0-9.]*')
  bclose=$(num "$out/run-before" 'process ended [0-9.]*')
  echo "1. peak memory of a whole run: before $bpeak MiB, after $peak MiB ($(ratio "$peak" "$bpeak")x; goal <= 0.6x)"
  echo "2. first round / second: before $b1 s / $b2 s ($(ratio "$b1" "$b2")x); after, made while typing $round1p s / $round2 s ($(ratio "$round1p" "$round2")x; goal <= 1.2x); Start at once $round1 s"
  echo "3. second round against the bare engine ($floor2 s): before $b2 s ($(ratio "$b2" "$floor2")x), after $round2 s ($(ratio "$round2" "$floor2")x; goal <= 2x)"
  echo "4. closing during a run with ten hanging pages, to the end of the process: before $bclose s, after $close s (goal <= 2 s)"
  echo "5. the history window on a year of never-found answers (25 pages each), chart painted after $history s (goal <= 0.3 s)"
  echo "6. a list of 200 rows: $list_s s, $list_m MiB; twenty runs of ten: $runs_s s, $runs_m MiB ($(ratio "$list_s" "$runs_s")x the time, goal <= 1.15x; $(ratio "$list_m" "$runs_m")x the memory, goal <= 1x)"
else
  echo "1. peak memory of a whole run: $peak MiB"
  echo "2. first round / second: made while typing $round1p s / $round2 s ($(ratio "$round1p" "$round2")x); Start at once $round1 s"
  echo "3. second round against the bare engine ($floor2 s): $round2 s ($(ratio "$round2" "$floor2")x)"
  echo "4. closing during a run with ten hanging pages, to the end of the process: $close s"
  echo "5. the history window on a year of never-found answers (25 pages each), chart painted after $history s"
  echo "6. a list of 200 rows: $list_s s, $list_m MiB; twenty runs of ten: $runs_s s, $runs_m MiB ($(ratio "$list_s" "$runs_s")x the time, $(ratio "$list_m" "$runs_m")x the memory)"
fi
# Light result pages beside heavy ones (about 1.2 MB each), Start pressed at once.
after2=$(num "$out/run-after" 'round 2: domain absent (100 pages): [0-9.]*')
heavy2=$(num "$out/run-heavy" 'round 2: domain absent (100 pages): [0-9.]*')
heavypeak=$(num "$out/run-heavy" 'peak memory with web processes: [0-9.]*')
floorpeak=$(num "$out/floor" 'peak memory with web processes: [0-9.]*')
hfloor2=$(num "$out/floor-heavy" 'round 2: 100 pages in [0-9.]*')
hfloorpeak=$(num "$out/floor-heavy" 'peak memory with web processes: [0-9.]*')
echo "7. heavy result pages, whole run: second round light $after2 s, heavy $heavy2 s ($(ratio "$heavy2" "$after2")x); peak memory light $peak MiB, heavy $heavypeak MiB ($(ratio "$heavypeak" "$peak")x)"
echo "8. heavy result pages, bare engine: second round light $floor2 s, heavy $hfloor2 s ($(ratio "$hfloor2" "$floor2")x); peak memory light $floorpeak MiB, heavy $hfloorpeak MiB ($(ratio "$hfloorpeak" "$floorpeak")x); whole run against it: light $(ratio "$after2" "$floor2")x, heavy $(ratio "$heavy2" "$hfloor2")x"
echo "9. start to the dialog: $(grep -o 'the program [0-9.]* s, a minimal wx dialog [0-9.]* s ([0-9.]*x)' "$out/start"; true) (goal <= 1.1x)"
