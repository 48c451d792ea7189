// The render command: the cross-section of a stack-up as an SVG or PNG file.
#pragma once

#include <string>

#include "model/stak.h"

namespace cli {

// Largest picture side in pixels that render accepts.
inline constexpr int kMaxRenderSide = 100000;

struct RenderOptions {
  std::string mode = "semi";  // fixed, proportional or semi (semi-proportional)
  // Limits of the semi-proportional mode in micrometres, read like the preferences read them.
  std::string min = "0.01";
  std::string max = "5";
  int width = 900;
  int height = 700;
  std::string metalLoss = "resistance";  // or conductivity
};

// What is wrong with the output name or the options; empty when they can be rendered.
std::string RenderUsageProblem(const std::string& output, const RenderOptions& options);

// Where render loads the PNG painter from: by default stakwise-png (.so, .dll) beside the
// running executable. An empty path restores the default.
void SetPngModulePath(std::string path);
std::string PngModulePath();

// Lays out the cross-section with the options and writes it to `output` (.svg or .png) through a
// temporary file, so a failure leaves no partial picture. PNG needs no display, only the painter
// module; without it a PNG fails with a message and SVG still works.
void RenderStackup(model::Tstak& stak, const std::string& output, const RenderOptions& options);

}  // namespace cli
