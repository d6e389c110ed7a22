#!/bin/sh
# The Debian package as a user gets it.
#   package_test.sh make CPACK CONFIG DIR
#       cpack -G DEB into DIR (emptied first); DIR then holds one .deb.
#   package_test.sh contents DIR VERSION DATA_FILE...
#       its file list, owners and modes, control fields, and the files a
#       desktop and Debian read (AppStream, desktop entry, man page,
#       copyright, changelog).
#   package_test.sh start DIR
#       the program unpacked from it starts through /usr/bin with its data
#       files, takes a domain typed into its dialog, stores it and ends with
#       0 after Escape; a search loads the web engine beside it; every
#       option --help names is in the man page. Runs under with-xvfb.sh.
set -u

fail() {
  echo "$*" >&2
  exit 1
}

# The one package in DIR.
deb_in() {
  set -- "$1"/trevano_*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one trevano_*.deb in ${1%/*}"
  printf '%s\n' "$1"
}

make_deb() {
  cpack=$1 config=$2 out=$3
  rm -rf "$out" && mkdir -p "$out" || fail "cannot make $out"
  # The staging tree goes under DIR too: the two builds of the suite may
  # package at the same time.
  if ! "$cpack" -G DEB --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    fail "cpack failed"
  fi
  deb=$(deb_in "$out") || exit 1
  rm -rf "$out/_CPack_Packages"
  echo "made $deb"
}

check_contents() {
  dir=$1 version=$2
  shift 2
  deb=$(deb_in "$dir") || exit 1
  work=$(mktemp -d) || exit 1
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -c "$deb" >"$work/list" || fail "dpkg-deb -c failed"

  # Lines: MODE OWNER SIZE DATE TIME PATH [-> TARGET]
  awk '$2 != "root/root" { print "not owned by root: " $0; bad = 1 }
       substr($1, 1, 1) != "l" && substr($1, 9, 1) == "w" { print "world-writable: " $0; bad = 1 }
       END { exit bad }' "$work/list" >&2 || fail "bad owners or modes"

  # expect MODE PATH [TARGET]
  expect() {
    awk -v mode="$1" -v path="./$2" -v target="${3-}" '
      $6 == path && $1 == mode && (target == "" || ($7 == "->" && $8 == target)) { found = 1 }
      END { exit !found }' "$work/list" ||
      fail "no $2 with mode $1${3:+ linking to $3} in the package:
$(cat "$work/list")"
  }
  expect lrwxrwxrwx usr/bin/trevano ../lib/trevano/trevano
  expect -rwxr-xr-x usr/lib/trevano/trevano
  expect -rw-r--r-- usr/lib/trevano/trevano_web.so
  # The texts' catalogues, where the program looks beside itself.
  for language in de en; do
    expect -rw-r--r-- "usr/lib/trevano/locale/$language/LC_MESSAGES/trevano.mo"
  done
  for name in "$@"; do
    expect -rw-r--r-- "usr/lib/trevano/$name"
  done
  expect -rw-r--r-- usr/share/applications/trevano.desktop
  expect -rw-r--r-- usr/share/icons/hicolor/48x48/apps/trevano.png
  expect -rw-r--r-- usr/share/icons/hicolor/scalable/apps/trevano.svg
  # AppStream names the file after the component's id.
  metainfo_id=$(awk '$6 ~ /^\.\/usr\/share\/metainfo\/.+\.metainfo\.xml$/ {
                       sub(/.*\//, "", $6); sub(/\.metainfo\.xml$/, "", $6); print $6 }' "$work/list")
  [ -n "$metainfo_id" ] && [ "$(printf '%s\n' "$metainfo_id" | wc -l)" -eq 1 ] ||
    fail "expected one usr/share/metainfo/ID.metainfo.xml, found: $metainfo_id"
  expect -rw-r--r-- "usr/share/metainfo/$metainfo_id.metainfo.xml"
  expect -rw-r--r-- usr/share/man/man1/trevano.1.gz
  expect -rw-r--r-- usr/share/doc/trevano/copyright
  expect -rw-r--r-- usr/share/doc/trevano/changelog.gz

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = trevano ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
  arch=$(dpkg --print-architecture)
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture), expected $arch"
  case "$(field Maintainer)" in
    "Trevano developers <"*@*">") ;;
    *) fail "Maintainer: $(field Maintainer)" ;;
  esac
  [ -n "$(field Section)" ] && [ -n "$(field Description)" ] || fail "no Section or Description"
  # dpkg-shlibdeps' names for the toolkit, the browser engine and its wx wrapper.
  depends=$(field Depends)
  for lib in libwxgtk3.2 libwxgtk-webview3.2 libwebkit2gtk-4.0 libc6; do
    case ", $depends" in
      *", $lib"*) ;;
      *) fail "Depends lacks $lib: $depends" ;;
    esac
  done

  root=$work/root
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
  metainfo=$root/usr/share/metainfo/$metainfo_id.metainfo.xml
  appstreamcli validate --no-net "$metainfo" >"$work/validate" 2>&1 || {
    cat "$work/validate" >&2
    fail "appstreamcli validate failed"
  }
  grep -q "<id>$metainfo_id</id>" "$metainfo" || fail "the metainfo's id is not $metainfo_id"
  grep -q '<launchable type="desktop-id">trevano.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch trevano.desktop"
  desktop=$root/usr/share/applications/trevano.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate failed"
  grep -qx 'Exec=trevano' "$desktop" && grep -qx 'Icon=trevano' "$desktop" ||
    fail "the desktop entry does not start trevano with its icon"

  # gzip -n: no name, no time stamp (flags and mtime bytes all zero).
  man=$root/usr/share/man/man1/trevano.1.gz
  header=$(od -An -tu1 -j3 -N5 "$man" | tr -s ' ')
  [ "$header" = " 0 0 0 0 0" ] || fail "man page gzipped with a name or time stamp:$header"
  gzip -dc "$man" | head -n 1 | grep -q '^\.TH TREVANO 1 ' || fail "the man page does not begin with .TH TREVANO 1"

  copyright=$root/usr/share/doc/trevano/copyright
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
    grep -qx 'Files: \*' "$copyright" && grep -q '^License: ' "$copyright" ||
    fail "the copyright file is not machine-readable"
  gzip -dc "$root/usr/share/doc/trevano/changelog.gz" >"$work/changelog" &&
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not version $version"
  echo "package $deb: files, fields, metainfo, desktop entry, man page, copyright and changelog as expected"
}

start_program() {
  dir=$1
  deb=$(deb_in "$dir") || exit 1
  work=$(mktemp -d) || exit 1
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
  exe=$work/root/usr/bin/trevano
  [ -L "$exe" ] || fail "usr/bin/trevano is not a link"

  "$exe" --help >"$work/help" 2>&1 || fail "trevano --help failed: $(cat "$work/help")"
  grep -q '^Usage: trevano' "$work/help" || fail "trevano --help printed: $(cat "$work/help")"
  gzip -dc "$work/root/usr/share/man/man1/trevano.1.gz" >"$work/man"
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u); do
    grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$work/man" ||
      fail "the man page does not document $option"
  done

  # The data files are found beside the link's target, or a box titled
  # "Fehler" appears over the dialog instead. timeout bounds the whole run:
  # 124 means it did not end by itself.
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TREVANO_SHELL_OPEN_LOG="$work/opened" \
    timeout 240 "$exe" 2>"$work/stderr" &
  pid=$!
  dialog=$(timeout 120 xdotool search --sync --onlyvisible --name '^Trevano Version 1$' | head -n 1)
  if [ -z "$dialog" ]; then
    echo "the dialog did not appear; windows shown:" >&2
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      xdotool getwindowname "$w" >&2
    done
    kill "$pid" 2>/dev/null
    wait "$pid"
    cat "$work/stderr" >&2
    exit 1
  fi
  # The dialog's start-up ends by focusing the domain field, and only once
  # the data files were found: what is typed lands there only then. Escape
  # presses the Close button, which stores the inputs.
  xdotool windowfocus --sync "$dialog" type --delay 20 'myshop.example'
  xdotool key --delay 20 Escape

  wait "$pid"
  rc=$?
  [ "$rc" -ne 124 ] || fail "the program did not end after Escape"
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$work/stderr")"
  grep -qx 'URL=myshop.example' "$work/config/trevano.INI" 2>/dev/null ||
    fail "the domain typed into the dialog was not stored in XDG_CONFIG_HOME:
$(cat "$work/config/trevano.INI" "$work/stderr" 2>&1)"
  # A search makes a browser object, which loads the web engine from beside
  # the program. Nothing listens on port 1: the page fails, the engine loads.
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TREVANO_SEARCH_HOST=127.0.0.1:1 \
    timeout 240 "$exe" --run --domain myshop.example --keyword shoes --pages 5 --no-notify \
    >"$work/run" 2>"$work/run-stderr"
  ! grep -q 'web engine could not be loaded' "$work/run-stderr" ||
    fail "the installed program could not load its web engine: $(cat "$work/run-stderr")"
  grep -q '^shoes' "$work/run" || fail "--run printed no answer: $(cat "$work/run" "$work/run-stderr")"
  echo "the installed program showed its dialog and ended with 0, and a search loaded its web engine"
}

mode=${1-}
[ $# -gt 0 ] && shift
case "$mode" in
  make) [ $# -eq 3 ] || fail "usage: $0 make CPACK CONFIG DIR"; make_deb "$@" ;;
  contents) [ $# -ge 3 ] || fail "usage: $0 contents DIR VERSION DATA_FILE..."; check_contents "$@" ;;
  start) [ $# -eq 1 ] || fail "usage: $0 start DIR"; start_program "$@" ;;
  *) fail "usage: $0 make|contents|start ..." ;;
esac
