#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them, one after the
# other, seeded from the files make_corpus writes and from the minimised
# corpus kept in fuzz/corpus/<target>. At the end of each run it prints the
# executions per second, the runs, the coverage and whether a finding was
# saved (in build-fuzz/findings-<target>/).
#   scripts/fuzz.sh [SECONDS per target, default 600] [TARGET...]
#   scripts/fuzz.sh --runs N [TARGET...]   (N executions per target)
#   scripts/fuzz.sh merge [TARGET...]
# Targets: bmp, jpeg, banner_list, keyword_list, settings, result_pages,
# result_page_codec (default: all). "merge" replaces fuzz/corpus/<target>
# by the smallest set of files that covers what it and the corpus of the
# runs in build-fuzz/corpus/<target> cover.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=run
seconds=600
limit=()
if [[ ${1:-} == --runs && ${2:-} =~ ^[0-9]+$ ]]; then
  limit=(-runs="$2")
  seconds=0
  shift 2
elif [[ ${1:-} == merge ]]; then
  mode=merge
  shift
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(bmp jpeg banner_list keyword_list settings result_pages result_page_codec)

# setup.sh installs what is missing (and builds the program once).
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if ! command -v clang++ >/dev/null || ! installed libclang-rt-14-dev; then
  "$top/scripts/setup.sh" --packages "clang libclang-rt-14-dev" >/dev/null
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DTREVANO_FUZZ=ON -DTREVANO_BUILD_TESTS=OFF >/dev/null
cmake --build "$top/build-fuzz" -j2 --target fuzz_bmp fuzz_jpeg fuzz_banner_list fuzz_keyword_list fuzz_settings \
  fuzz_result_pages fuzz_result_page_codec make_corpus
corpus="$top/build-fuzz/corpus"
"$top/build-fuzz/fuzz/make_corpus" "$corpus"

if [[ $mode == merge ]]; then
  for target in "${targets[@]}"; do
    kept="$top/fuzz/corpus/$target"
    fresh=$(mktemp -d)
    mkdir -p "$kept"
    "$top/build-fuzz/fuzz/fuzz_$target" -merge=1 -use_counters=0 -close_fd_mask=2 "$fresh" "$kept" "$corpus/$target" \
      >"$top/build-fuzz/merge-$target.log" 2>&1
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$fresh"/* "$kept"/ 2>/dev/null || true
    rm -rf "$fresh"
    echo "fuzz/corpus/$target: $(find "$kept" -type f | wc -l) files, $(du -sk "$kept" | cut -f1) KiB"
  done
  exit 0
fi

failed=0
for target in "${targets[@]}"; do
  findings="$top/build-fuzz/findings-$target"
  log="$top/build-fuzz/fuzz-$target.log"
  mkdir -p "$findings" "$corpus/$target"
  seeds=("$corpus/$target")
  [[ -d $top/fuzz/corpus/$target ]] && seeds+=("$top/fuzz/corpus/$target")
  if [[ ${#limit[@]} -gt 0 ]]; then echo "== fuzz_$target for ${limit[0]#-runs=} runs"; else echo "== fuzz_$target for $seconds s"; fi
  # close_fd_mask=2: the readers' messages on stderr stay out of the log;
  # libFuzzer's own output still comes.
  status=0
  "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${limit[@]}" -rss_limit_mb=4096 -close_fd_mask=2 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${seeds[@]}" >"$log" 2>&1 || status=$?
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE)' "$log" | tail -n 25
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
  echo "fuzz_$target: ${speed:-?} exec/s, ${runs:-?} runs, ${coverage:-no coverage}, peak RSS ${rss:-?} MB"
  if [[ $status -ne 0 ]]; then
    echo "fuzz_$target: FINDING (exit $status), see $log and $findings/"
    failed=1
  fi
done
exit $failed
