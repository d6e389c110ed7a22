#!/usr/bin/env bash
# Builds Trevano (installing what the build needs) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
exec "$top/build/trevano" "$@"
