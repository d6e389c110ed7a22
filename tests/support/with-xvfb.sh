#!/bin/sh
# Runs a GUI test in an X server of its own, so that parallel tests never
# share a pointer, a keyboard focus or a screen position.
# Listing tests needs no display.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

dir=$(mktemp -d) || exit 1
mkfifo "$dir/display" || exit 1
# -displayfd: Xvfb picks a free display itself and writes its number once
# it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
read -r display <"$dir/display"
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  rm -rf "$dir"
  exit 1
fi
# Browser cookies and site data of the test stay in its own directory,
# never in the user's profile.
XDG_DATA_HOME="$dir/data" DISPLAY=":$display" "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $rc
