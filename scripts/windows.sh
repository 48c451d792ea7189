#!/usr/bin/env bash
# Cross-builds the Qt-free core, the converter stakwise-cli.exe and every Qt-free test for 64-bit
# Windows with mingw-w64 into build-windows/, then runs the tests under wine through CTest.
# Exits non-zero on any failure. STAKWISE_WINDOWS_BUILD_DIR chooses another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=$(realpath -m "${STAKWISE_WINDOWS_BUILD_DIR:-build-windows}")
deps=$build/deps
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$build"

# A throwaway wine prefix in the build folder. A fresh wineserver would make every test wait
# seconds for helpers that hold its output pipe: start one that stays (-p), and let wineboot set
# the prefix up with its input and output detached while the compiler runs.
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1 &
wineboot_pid=$!

# GoogleTest from Debian's sources, built once with the same toolchain.
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/googletest" --parallel "$jobs"
  cmake --install "$build/googletest" >/dev/null
fi
# CLI11 is headers only: Debian's copy as a prefix of its own, so that the cross compiler never
# sees the host's /usr/include.
mkdir -p "$deps/include" "$deps/share/cmake"
cp -r /usr/include/CLI "$deps/include/"
cp -r /usr/share/cmake/CLI11 "$deps/share/cmake/"
# Eigen likewise (the line calculator's sparse solver): its package file finds the headers
# three folders up from itself, in the prefix.
mkdir -p "$deps/share/eigen3"
cp -r /usr/include/eigen3 "$deps/include/"
cp -r /usr/share/eigen3/cmake "$deps/share/eigen3/"
# nlohmann's JSON likewise (its package file also finds the headers three folders up).
cp -r /usr/include/nlohmann "$deps/include/"
cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
# stb's PNG writer (and the decoder its test reads the pictures with): two headers.
mkdir -p "$deps/include/stb"
cp /usr/include/stb/stb_image_write.h /usr/include/stb/stb_image.h "$deps/include/stb/"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DSTAKWISE_BUILD_UI=OFF -DSTAKWISE_BUILD_BENCH=OFF \
  -DGTest_DIR="$deps/lib/cmake/GTest" -DCLI11_DIR="$deps/share/cmake/CLI11" \
  -DEigen3_DIR="$deps/share/eigen3/cmake" -Dnlohmann_json_DIR="$deps/share/cmake/nlohmann_json" \
  -DSTB_INCLUDE_DIR="$deps/include/stb" >/dev/null
wait "$wineboot_pid" || { echo "wineboot failed" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

# The .exe writes and prints the same bytes as the Linux build of the same tree, when there is
# one (CI builds it first): every example converted to each format, rendered as SVG and shown.
linux_cli=$(realpath -m "${STAKWISE_LINUX_CLI:-build/src/stakwise-cli}")
if [ -x "$linux_cli" ]; then
  compare=$build/compare
  rm -rf "$compare"
  mkdir -p "$compare/linux" "$compare/windows"
  cp examples/*.stak "$compare/"
  differ=0
  for example in "$compare"/*.stak; do
    name=$(basename "$example" .stak)
    for out in stak son lay lyr svg; do
      command=convert
      [ "$out" = svg ] && command=render
      # Relative names: both tools run in the folder they write to.
      (cd "$compare/linux" && "$linux_cli" "$command" "../$name.stak" "$name.$out" 2>/dev/null) || true
      (cd "$compare/windows" && wine "$build/src/stakwise-cli.exe" "$command" "../$name.stak" "$name.$out" 2>/dev/null) || true
    done
    (cd "$compare" && "$linux_cli" show "$name.stak" >"linux/$name.show.txt" 2>&1) || true
    (cd "$compare" && wine "$build/src/stakwise-cli.exe" show "$name.stak" >"windows/$name.show.txt" 2>&1) || true
  done
  if diff -r "$compare/linux" "$compare/windows" >/dev/null; then
    echo "stakwise-cli.exe under wine: $(ls "$compare/windows" | wc -l) files byte-identical to the Linux build's"
  else
    diff -r "$compare/linux" "$compare/windows" | head -20
    echo "stakwise-cli.exe under wine writes other bytes than the Linux build" >&2
    exit 1
  fi
fi

# The archive a Windows user downloads: the tool, a short text on its use and the licence.
version=$(sed -n 's/^project(Stakwise VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$build/stakwise-cli-$version-windows-x64
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage"
cp "$build/src/stakwise-cli.exe" "$stage/"
cp LICENSE "$stage/LICENSE.txt"
sed "s/@VERSION@/$version/" packaging/windows-readme.txt | sed 's/$/\r/' >"$stage/README.txt"
(cd "$build" && cmake -E tar cf "stakwise-cli-$version-windows-x64.zip" --format=zip \
  "stakwise-cli-$version-windows-x64")
echo "Windows archive: $stage.zip"
