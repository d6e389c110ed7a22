#!/usr/bin/env bash
# Starts the program in an X server of its own and writes PNGs of the main
# dialog in German and English, one after the banner has rotated, one after
# a run against the local search engine, and of the history window.
#   scripts/screenshot.sh [OUTDIR]     (default: shots/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
  out=$(mkdir -p "${1:-$top/shots}" && cd "${1:-$top/shots}" && pwd)
  "$top/scripts/setup.sh" --packages "imagemagick xdotool"
  TREVANO_XVFB_SCREEN=2600x1600x24 exec "$top/tests/support/with-xvfb.sh" "$0" --inner "$out"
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
kill "$pid"

# The history window on a demo history of three weeks with two competitors,
# opened with the keyboard from the domain box (page limit, ten keywords,
# Start, Close), one keyword chosen and a run picked from the table: once
# at 100 %, once at 200 % (GDK_SCALE=2; the X server is large enough).
python3 "$top/scripts/history_demo.py" "$cfg/data/trevano/history.sqlite"
printf '[MAIN]\nURL=myshop.example\nLANG_US=0\n' > "$cfg/trevano.INI"
# Starts the program at scale $1 and presses the button $2 tabs away from
# the domain box; $win is then the window titled $3, $pid the program.
open_window() {
  GDK_SCALE=$1 XDG_CONFIG_HOME="$cfg" XDG_DATA_HOME="$cfg/data" TREVANO_SHELL_OPEN_LOG=/dev/null NO_AT_BRIDGE=1 \
    "$top/build/trevano" &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Trevano Version 1$' | head -n 1)
  sleep 1
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key --window "$wid" --delay 50 $(printf 'Tab %.0s' $(seq "$2")) space
  win=$(timeout 20 xdotool search --sync --onlyvisible --name "^$3\$" | head -n 1)
  [ -n "$win" ] || { echo "the window '$3' did not appear" >&2; exit 1; }
  sleep 1
}
history_shot() { # $1 = scale, $2 = file
  open_window "$1" 15 Verlauf
  hid=$win
  # The keyword choice is at about (0.45, 0.04) of the window: open it, take
  # the third entry ("red shoes"), then click the table's seventh row.
  eval "$(xdotool getwindowgeometry --shell "$hid")"
  xdotool mousemove --window "$hid" $((WIDTH * 45 / 100)) $((HEIGHT * 4 / 100)) click 1
  sleep 1
  xdotool key --delay 300 Down Down Return
  sleep 1
  xdotool mousemove --window "$hid" $((WIDTH * 30 / 100)) $((HEIGHT * 343 / 1000)) click 1
  sleep 1
  import -window "$hid" "$2"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
# The settings window, opened from the domain box with the keyboard like
# the history window (its button comes just before), a market and the
# phone chosen in the profile.
printf '[MAIN]\nURL=myshop.example\nLANG_US=0\nMARKET=at\nDEVICE=mobile\n' > "$cfg/trevano.INI"
open_window 1 14 Einstellungen
import -window "$win" "$out/trevano-settings.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
printf '[MAIN]\nURL=myshop.example\nLANG_US=0\n' > "$cfg/trevano.INI"

# A finished run against the local search engine, compared with the demo
# history: the answers with their places and changes under them. Start is
# twelve tabs from the domain box.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$top/build/serp-demo" --port "$port" >/dev/null 2>&1 &
serp=$!
printf '[MAIN]\nURL=myshop.example\nLANG_US=0\nNUMPAGES=2\nKEY0=shoes\nKEY1=red shoes\nKEY2=blue shoes\nKEY3=green shoes\n' \
  > "$cfg/trevano.INI"
TREVANO_SEARCH_HOST=127.0.0.1:$port XDG_CONFIG_HOME="$cfg" XDG_DATA_HOME="$cfg/data" TREVANO_SHELL_OPEN_LOG=/dev/null \
  NO_AT_BRIDGE=1 "$top/build/trevano" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Trevano Version 1$' | head -n 1)
sleep 1
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" --delay 50 $(printf 'Tab %.0s' $(seq 12)) space
# Fifteen pages of four keywords; a hit's browser window comes up meanwhile.
sleep 20
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowraise "$wid"
sleep 1
import -window "$wid" "$out/trevano-run.png"
kill "$pid" "$serp"
wait "$pid" "$serp" 2>/dev/null || true
printf '[MAIN]\nURL=myshop.example\nLANG_US=0\n' > "$cfg/trevano.INI"

history_shot 1 "$out/trevano-history.png"
history_shot 2 "$out/trevano-history-200.png"
echo "wrote $out/trevano-de.png, $out/trevano-en.png, $out/trevano-banner.png, $out/trevano-settings.png," \
  "$out/trevano-run.png, $out/trevano-history.png and $out/trevano-history-200.png"
