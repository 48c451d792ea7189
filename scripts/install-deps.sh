#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Stakwise need. Idempotent.
# With --run only what building and running the editor needs (./run.sh); the test-only consumers
# and cross tools come with the default (./test.sh, CI).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev libgl-dev
  libcli11-dev libeigen3-dev nlohmann-json3-dev libstb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-format clang libclang-rt-14-dev
  xvfb xauth x11-utils imagemagick fonts-dejavu-core fontconfig
  time valgrind
)
# Used only by the tests: real consumers of our outputs and the cross build; the checkers of
# the manual pages, and what scripts/docs-images.sh drives the editor and shrinks pictures with.
test_packages=(
  klayout atlc python3-html5lib python3-scikit-rf
  g++-mingw-w64-x86-64-posix wine64 wine
  groff-base man-db
  # the German locale, in which the tests write every file again (decimal comma)
  locales
  xdotool optipng
  # the Debian package: its checks, and using it as installed
  dpkg-dev lintian desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
)
[ "${1:-}" = "--run" ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# de_DE.UTF-8 for the decimal-comma test (which makes a private copy itself where this fails).
if [ "${1:-}" != "--run" ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 ||
    echo "install-deps: could not generate the locale de_DE.UTF-8" >&2
fi
