// Reading the EM stack-up XML of the open simulation flows: materials, dielectrics from the top
// down, and conductor, sheet and via layers placed by their z. Dielectrics are split where a
// metal's bottom or a via's end falls inside one, so every metal lies on a level and every via
// ends on one.
#pragma once

#include <string>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"

namespace interchange {

// Two z positions (µm) closer than this are the same face.
inline constexpr double kEmXmlZTolerance = 1e-6;

// Replaces stak by the file's stack-up. text is the file's UTF-8 text. Returns the note for the
// user: the parts the stack-up cannot hold (a conductor outside the dielectrics, dielectric
// bricks, schema 3.x relative positions, variables and derived layers), each by name; empty
// when everything was read. The same parts go to report, with their lines, when one is given.
// Throws ImportError naming the file and line for text that is not XML or not a stack-up, a
// missing attribute, a value that is not a number and an unknown layer type; stak is then
// left as it was.
std::string ImportEmXml(model::Tstak& stak, std::string_view text, const std::string& fileName,
                        model::LoadReport* report = nullptr);

}  // namespace interchange
