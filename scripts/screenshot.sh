#!/usr/bin/env bash
# Starts the program in an X server of its own and writes PNGs of the main
# dialog in German and English, and one after the banner has rotated.
#   scripts/screenshot.sh [OUTDIR]     (default: shots/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
  out=$(mkdir -p "${1:-$top/shots}" && cd "${1:-$top/shots}" && pwd)
  "$top/scripts/setup.sh" --packages "imagemagick xdotool"
  exec "$top/tests/support/with-xvfb.sh" "$0" --inner "$out"
fi

out=$2
cfg=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$cfg"' EXIT
# A fresh profile, and the homepage logged instead of opened.
XDG_CONFIG_HOME="$cfg" TREVANO_SHELL_OPEN_LOG=/dev/null NO_AT_BRIDGE=1 "$top/build/trevano" &
pid=$!

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Trevano Version 1$' | head -n 1)
[ -n "$wid" ] || { echo "the main dialog did not appear" >&2; exit 1; }
# Give GTK time to paint before the first picture.
sleep 1
import -window "$wid" "$out/trevano-de.png"

# Click the language check box. The layout is in dialog units, so its place
# is a fixed fraction of the dialog's 518 x 364 units: the box's indicator
# sits at about (428, 54).
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH * 428 / 518)) $((HEIGHT * 54 / 364)) click 1
sleep 1
import -window "$wid" "$out/trevano-en.png"

# The banner rotates 3 s after start, then after each banner's display time.
sleep 3
import -window "$wid" "$out/trevano-banner.png"
echo "wrote $out/trevano-de.png, $out/trevano-en.png and $out/trevano-banner.png"
