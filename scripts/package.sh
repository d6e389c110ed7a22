#!/usr/bin/env bash
# Builds Trevano (installing what the build needs) and makes the Debian
# package from that build; prints the path of the .deb.
#
#   scripts/package.sh [--build-dir DIR]
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$top/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

"$top/scripts/setup.sh" --build-dir "$build_dir"
# cpack prints "CPack: - package: PATH generated." for what it made.
log=$(cd "$build_dir" && cpack -G DEB)
deb=$(printf '%s\n' "$log" | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
if [ -z "$deb" ]; then
  printf '%s\n' "$log" >&2
  echo "package.sh: cpack made no .deb" >&2
  exit 1
fi
echo "$deb"
