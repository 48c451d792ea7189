#!/bin/sh
# Runs window tests on a 1400 x 900 virtual X screen at a given scale:
#   run_on_x.sh SCALE TEST_PROGRAM GTEST_FILTER
# Exit 77 (skipped) where xvfb-run is missing. No session bus: the tests need none, and one
# started through X would keep an allocation to the end (a leak report under the sanitizer).
scale="$1"
program="$2"
filter="$3"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run missing: skipped (scripts/install-deps.sh installs it)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
  STAKWISE_TEST_SCREEN="1400x900@$scale" DBUS_SESSION_BUS_ADDRESS=disabled: \
  "$program" --gtest_filter="$filter"
