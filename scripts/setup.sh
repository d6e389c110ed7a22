#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds. Used by run.sh and test.sh.
#
#   scripts/setup.sh [--build-dir DIR] [--sanitize] [--clang] [--packages "extra ..."]
#                    [--cmake-option -DNAME=VALUE]...
# --clang: compiled by clang instead of g++ (a build directory made by the
# other compiler is configured anew).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$top/build"
sanitize=OFF
extra_packages=""
cmake_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --sanitize) sanitize=ON; shift ;;
    --clang) extra_packages="$extra_packages clang libclang-rt-14-dev"
             cmake_options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); shift ;;
    --packages) extra_packages="$extra_packages $2"; shift 2 ;;
    --cmake-option) cmake_options+=("$2"); shift 2 ;;
    *) echo "setup.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

packages="g++ make cmake pkg-config mold
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev libgtk-3-dev libnotify-dev
  libjpeg62-turbo-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev libidn2-dev libsqlite3-dev
  xvfb xauth xdotool x11-utils openbox fonts-dejavu-core
  dbus at-spi2-core libatk-adaptor python3-pyatspi gir1.2-atspi-2.0
  dpkg-dev appstream desktop-file-utils gettext $extra_packages"

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

if [ -n "$missing" ]; then
  cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y$missing"
  echo "Installing missing packages:$missing"
  if [ "$(id -u)" -eq 0 ]; then
    sh -c "$cmd"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo sh -c "$cmd"
  else
    echo "These packages are missing:$missing" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  sudo sh -c '$cmd'" >&2
    exit 1
  fi
fi

start=$SECONDS
cmake -S "$top" -B "$build_dir" -DTREVANO_SANITIZE="$sanitize" ${cmake_options[@]+"${cmake_options[@]}"} >/dev/null
configured=$SECONDS
cmake --build "$build_dir" -j2
echo "setup.sh: $build_dir configured in $((configured - start)) s, built in $((SECONDS - configured)) s"
