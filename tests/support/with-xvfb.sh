#!/bin/sh
# Runs a GUI test in an X server that no other test uses at the same time,
# so that parallel tests never share a pointer, a keyboard focus or a
# screen position.
#
# Alone, it starts an X server for the one command and stops it after.
# Under test.sh, ctest hands each GUI test one of a few displays
# (CTEST_RESOURCE_GROUP_0_DISPLAY, one test per display at a time) and
# TREVANO_XVFB_POOL names a directory where the server of each display
# lives on between tests; starting one costs more than most tests take.
# The server resets itself when the last client of a test has gone.
# Listing tests needs no display.
#
# --window-manager (first): the test runs under a window manager (openbox),
# as on a user's desktop: windows are framed, placed, stacked and focused by
# it. It is started for the test and stopped after, also on a pooled server.
wm=""
if [ "${1:-}" = "--window-manager" ]; then
  wm=1
  shift
fi
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

dir=$(mktemp -d) || exit 1

# Starts Xvfb in the background and sets $display once it accepts
# connections, $xvfb to its pid; its messages go to the file $1.
# $2 = setsid: a server of its own session, which outlives this test.
start_xvfb() {
  fifo="$dir/display"
  mkfifo "$fifo" || return 1
  # -displayfd: Xvfb picks a free display itself and writes its number once
  # it accepts connections. Its output never goes to ctest's pipe, which
  # would otherwise stay open as long as the server runs.
  # TREVANO_XVFB_SCREEN: a larger screen, for pictures at 200 %.
  $2 Xvfb -displayfd 3 -screen 0 "${TREVANO_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fifo" >"$1" 2>&1 </dev/null &
  xvfb=$!
  read -r display <"$fifo"
  rm -f "$fifo"
}

pooled=""
case "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" in
  id:*) [ -n "${TREVANO_XVFB_POOL:-}" ] && [ -d "$TREVANO_XVFB_POOL" ] &&
          pooled="$TREVANO_XVFB_POOL/$(echo "$CTEST_RESOURCE_GROUP_0_DISPLAY" | sed 's/^id:\([^,]*\).*/\1/')" ;;
esac

display=""
xvfb=""
log="$dir/xvfb.log"
if [ -n "$pooled" ]; then
  log="$pooled.log"
  if [ -f "$pooled.pid" ] && kill -0 "$(cat "$pooled.pid")" 2>/dev/null; then
    display=$(cat "$pooled.display")
  else
    start_xvfb "$log" setsid
    if [ -n "$display" ]; then
      echo "$xvfb" >"$pooled.pid"
      echo "$display" >"$pooled.display"
    fi
  fi
  # The pool's server stays when this test ends.
  xvfb=""
else
  start_xvfb "$log"
fi
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$log" >&2
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
# Browser cookies, site data and the engine's disk cache of the test stay
# in its own directory, never in the user's profile: otherwise two tests of
# the same program running at once share ~/.cache/PROGRAM, and each test
# starts with what the runs before left in it.
# GDK_GL=disable: GTK would look up the X server's GL at start, only to
# choose its visuals, and Xvfb's GL is Mesa's software renderer, whose
# libraries (LLVM among them) take a tenth of a second to load into every
# test. Nothing in the tests draws with GL; the browser objects never do.
wm_pid=""
if [ -n "$wm" ]; then
  if ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
    echo "with-xvfb.sh: --window-manager needs openbox and xprop (scripts/setup.sh installs them)" >&2
    rm -rf "$dir"
    exit 1
  fi
  # A configuration of its own: no session, no desktop of the user's.
  # A pooled server that is resetting after the test before refuses a
  # first connection now and then: the manager is started again then.
  for attempt in 1 2 3; do
    DISPLAY=":$display" XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/openbox.log" 2>&1 </dev/null &
    wm_pid=$!
    # Never left behind on a pooled server, also when the test is killed.
    trap 'kill "$wm_pid" 2>/dev/null' EXIT
    trap 'exit 143' TERM INT
    # Managing once it names itself on the root window (at most 30 s).
    tries=0
    until DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      tries=$((tries + 1))
      if [ "$tries" -gt 300 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    if [ "$tries" -le 300 ] && kill -0 "$wm_pid" 2>/dev/null; then
      break
    fi
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
    wm_pid=""
  done
  if [ -z "$wm_pid" ]; then
    echo "with-xvfb.sh: the window manager did not start:" >&2
    cat "$dir/openbox.log" >&2
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
fi
# A session bus address of the test's own, where nothing listens: without
# one, D-Bus launches a bus through the X server for whatever asks (with
# Debian's dbus-x11 installed, as on most desktops), and that bus, the
# accessibility bus it starts and the address it leaves on the X server
# outlive the test, for the tests after it to find. A test that needs a bus
# starts its own (dbus-run-session, or a private one in the test).
XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" DISPLAY=":$display" GDK_GL=disable \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-session-bus" \
  TREVANO_WINDOW_MANAGER="${wm:+openbox}" "$@"
rc=$?
if [ -n "$wm_pid" ]; then
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
fi
if [ -n "$xvfb" ]; then
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
fi
rm -rf "$dir"
exit $rc
