#!/usr/bin/env bash
# Builds Trevano and runs the whole test suite twice: a normal build, then a
# build with -fsanitize=address,undefined. Each GUI test runs in an X server
# of its own (tests/support/with-xvfb.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)

# No accessibility bus in a bare X server: keep GTK from looking for one.
export NO_AT_BRIDGE=1
# Addresses the program would open go to a file instead of a browser.
export TREVANO_SHELL_OPEN_LOG=/dev/null

"$top/scripts/setup.sh"
ctest --test-dir "$top/build" -j2 --output-on-failure --timeout 300

"$top/scripts/setup.sh" --build-dir "$top/build-asan" --sanitize
# GTK and fontconfig keep caches to the end of the process: leak reports
# from them would drown ours, so GUI tests set their own ASAN_OPTIONS.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$top/build-asan" -j2 --output-on-failure --timeout 600
