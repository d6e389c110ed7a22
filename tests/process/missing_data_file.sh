#!/bin/sh
# The installed program without its data file: a box titled "Fehler" appears,
# and after OK the process ends by itself. Runs under with-xvfb.sh.
#   missing_data_file.sh PATH-TO-trevano
set -u
program=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/trevano"

# timeout bounds the whole run: 124 means it did not end by itself.
XDG_CONFIG_HOME="$dir/config" TREVANO_SHELL_OPEN_LOG="$dir/opened" timeout 60 "$dir/trevano" 2>"$dir/stderr" &
pid=$!

box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Fehler$' | head -n 1)
if [ -z "$box" ]; then
  echo "no box titled Fehler appeared" >&2
  cat "$dir/stderr" >&2
  kill "$pid" 2>/dev/null
  exit 1
fi
xdotool windowfocus --sync "$box" key Return

wait "$pid"
rc=$?
[ "$rc" -ne 124 ] || { echo "the program did not end after OK" >&2; exit 1; }
[ "$rc" -eq 0 ] || { echo "exit code $rc" >&2; cat "$dir/stderr" >&2; exit 1; }
echo "box shown, program ended with 0"
