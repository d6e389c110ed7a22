#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them.
#   scripts/fuzz.sh [SECONDS per target, default 600]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
"$top/scripts/setup.sh" --packages "clang libclang-rt-14-dev" >/dev/null
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DTREVANO_FUZZ=ON -DTREVANO_BUILD_TESTS=OFF >/dev/null
cmake --build "$top/build-fuzz" -j2 --target fuzz_bmp fuzz_jpeg fuzz_banner_list make_corpus
corpus="$top/build-fuzz/corpus"
"$top/build-fuzz/fuzz/make_corpus" "$corpus"
for target in bmp jpeg banner_list; do
  mkdir -p "$top/build-fuzz/findings-$target"
  echo "== fuzz_$target for $seconds s"
  # close_fd_mask=2: the readers' messages on stderr stay out of the log.
  "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=4096 -close_fd_mask=2 \
    -artifact_prefix="$top/build-fuzz/findings-$target/" "$corpus/$target"
done
