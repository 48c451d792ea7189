#!/usr/bin/env bash
# Builds a Release tree and the Debian package build-package/stakwise_VERSION_amd64.deb with
# CPack, and checks it with lintian, desktop-file-validate and appstreamcli.
#   scripts/package.sh          build and check the package
#   scripts/package.sh --test   also install it with apt, use the installed programs as a user
#                               would, remove it again and check that nothing of it is left
# Installing needs root (or sudo); CI runs it on a throwaway machine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
./scripts/install-deps.sh
dir="${STAKWISE_PACKAGE_DIR:-build-package}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian's hardening flags, as a package built by dpkg-buildpackage would have them.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DSTAKWISE_BUILD_TESTS=OFF \
  -DSTAKWISE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$jobs"
rm -f "$dir"/stakwise_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$(ls "$dir"/stakwise_*_amd64.deb)"
echo "package: $deb"

# The package's own files, checked by the tools the desktop and Debian use.
check="$(mktemp -d)"
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/*.metainfo.xml
# lintian exits non-zero on errors; warnings are listed (DEVELOPERS.md: "Debian package").
lintian --fail-on error --suppress-tags-from-file packaging/lintian-overrides.txt "$deb"

[ "${1:-}" = "--test" ] || exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q "$(realpath "$deb")" >/dev/null
cleanup() {
  "${sudo_cmd[@]}" apt-get remove -y -q --purge stakwise >/dev/null 2>&1 || true
  rm -rf "$check" "${work:-}"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }
work="$(mktemp -d)"
version="$(sed -n 's/^project(Stakwise VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

# The installed command-line tool: its version, a conversion and a PNG (its painter module).
[ "$(/usr/bin/stakwise-cli --version)" = "stakwise-cli $version" ] || fail "--version"
/usr/bin/stakwise-cli convert examples/rf_board_4layer.stak "$work/board.son" 2>/dev/null
grep -q "^FTYP SONPROJ" "$work/board.son" || fail "convert"
/usr/bin/stakwise-cli render examples/rf_board_4layer.stak "$work/board.png"
[ "$(head -c 8 "$work/board.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "render"

# The installed editor opens the example (its frame is titled "FILE — Stakwise") and is closed
# by File > Exit (clicked into focus, as Xvfb has no window manager); the document window it
# closed leaves its placement behind.
cp examples/rf_board_4layer.stak "$work/"
export HOME="$work" XDG_CONFIG_HOME="$work/config"
xvfb-run -a bash -c '
  /usr/bin/stakwise "$1" 2>/dev/null & pid=$!
  for _ in $(seq 1 60); do
    id=$(xdotool search --name " — Stakwise$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.5
  done
  [ -n "$id" ] || { kill $pid; exit 1; }
  sleep 2
  xdotool mousemove --window "$id" 400 8 click 1
  sleep 0.5
  xdotool key --clearmodifiers alt+f
  sleep 0.5
  xdotool key x
  for _ in $(seq 1 60); do kill -0 $pid 2>/dev/null || break; sleep 0.25; done
  if kill -0 $pid 2>/dev/null; then kill $pid; exit 1; fi
  wait $pid' _ "$work/rf_board_4layer.stak" || fail "the editor did not start and close"
grep -q "^stak_" "$XDG_CONFIG_HOME/Veltrano/stakfile.conf" || fail "the editor opened no document"

# The desktop knows the file type, the manual pages and the completion are where they belong.
cp examples/rf_board_4layer.stak "$work/x.stak"
[ "$(xdg-mime query filetype "$work/x.stak")" = "application/x-stakwise-stak" ] || fail "mime"
[ "$(xdg-mime query default application/x-stakwise-stak)" = "example.stakwise.Stakwise.desktop" ] ||
  fail "stak files are not opened by the editor"
man -w stakwise-cli >/dev/null || fail "man stakwise-cli"
man -w stakwise >/dev/null || fail "man stakwise"
completion=/usr/share/bash-completion/completions/stakwise-cli
[ -f "$completion" ] || fail "completion"
words="$(bash -c 'source "$1"
  fn="$(complete -p stakwise-cli | sed -n "s/.*-F \([^ ]*\).*/\1/p")"
  COMP_WORDS=(stakwise-cli con); COMP_CWORD=1; COMP_LINE="stakwise-cli con"; COMP_POINT=16
  "$fn" stakwise-cli con stakwise-cli; echo "${COMPREPLY[*]}"' _ "$completion")"
[ "$words" = "convert" ] || fail "completion offers \"$words\""
[ -f /usr/share/doc/stakwise/guide.md ] || fail "guide"

# Removed, nothing of it is left.
files="$(dpkg -L stakwise | grep -v '^/\.$')"
"${sudo_cmd[@]}" apt-get remove -y -q --purge stakwise >/dev/null
for f in $files; do
  [ -d "$f" ] && continue
  [ -e "$f" ] && fail "left behind: $f"
done
dpkg -s stakwise >/dev/null 2>&1 && fail "still registered"
echo "package test: installed, used and removed cleanly"
