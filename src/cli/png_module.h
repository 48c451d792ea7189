// The PNG painter that stakwise-cli loads at run time: the tool itself links no GUI toolkit, and
// only a PNG output pays for loading one.
#pragma once

#include <cstddef>
#include <string>

#include "drawing/scene.h"

namespace cli {

// File name without the system's extension; the module lies beside the executable.
inline constexpr char kPngModuleName[] = "stakwise-png";
// The one exported symbol: a function returning the module's PngModule.
inline constexpr char kPngModuleEntry[] = "stakwise_png_module";
// Raised whenever PngModule or the meaning of its fields changes, so a module of another build
// is refused instead of being called with the wrong layout.
inline constexpr int kPngModuleVersion = 3;

struct PngModule {
  int version;
  std::size_t sceneSize;  // sizeof(drawing::Scene) where the module was built
  // The scene painted as PNG bytes into `png`; false with the reason in `error`. Never throws.
  bool (*encode)(const drawing::Scene& scene, std::string& png, std::string& error);
};

using PngModuleEntry = const PngModule* (*)();

}  // namespace cli
