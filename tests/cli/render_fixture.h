// The stack-up that the render tests draw.
#pragma once

#include <string>

#include "test_support.h"

// Air over a band of permittivity 4.4 over a lossy one; a metal on level 0, a via through all.
inline std::string WriteRenderFixture(const test_support::TempDir& dir) {
  const std::string path = dir.file("cross.stak");
  test_support::WriteBytes(
      path,
      "DIEL 100 1 1 0 0 0 \"Air\"\r\n"
      "DIEL 100 4.4 1 0 0 0 \"FR4\"\r\n"
      "DIEL 10 4 1 0 0 0.01 \"Lossy\"\r\n"
      "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 58000000 1 0 2 \"Default\"\r\n"
      "VIA V1 0 0 0 0 0 2 \"Cu\" TOP GND \"Volume\" 58000000 10 0 2 \"Default\" "
      "\"PadsOff\" 100 \"Solid\"\r\n");
  return path;
}
