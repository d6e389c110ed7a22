#!/usr/bin/env bash
# Builds and runs the benchmarks in an X server of their own.
#   scripts/bench.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" --packages libjpeg-turbo-progs
cmake --build "$top/build" -j2 --target browser_bench run_bench image_bench
export NO_AT_BRIDGE=1
echo "== browser drivers"
"$top/tests/support/with-xvfb.sh" "$top/build/bench/browser_bench"
echo "== whole runs"
"$top/tests/support/with-xvfb.sh" "$top/build/bench/run_bench"
echo "== images"
"$top/build/bench/image_bench"
