// Reading the stack-up of a KiCad board (version 6 and later) into a stack-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/findings.h"
#include "model/stak.h"

namespace interchange {

// Copper's conductivity, which a board file does not carry.
inline constexpr double kKicadCopperSigma = 5.8e7;
// The free-space layer put above the board, as the substrate import sizes it.
inline constexpr double kKicadAirThickness = 1000;

// KiCad's own defaults for what a board leaves out (millimetres), shared by the reader and the
// writers so a value a board leaves out reads and writes alike.
inline constexpr double kKicadDefaultCopperMm = 0.035;
inline constexpr double kKicadDefaultMaskMm = 0.01;
inline constexpr double kKicadDefaultEpsilonR = 4.5;
inline constexpr double kKicadDefaultLossTangent = 0.02;
inline constexpr double kKicadDefaultMaskEpsilonR = 3.3;

// Replaces stak by the board's stack-up: dielectric plies and solder masks as dielectrics
// under an air layer, every copper layer as a placed thick metal, one through via. text is
// the file's UTF-8 bytes. What was assumed goes to report when one is given. Throws
// ImportError naming the file and line for text that is not a board or a value that is not a
// number.
void ImportKicad(model::Tstak& stak, std::string_view text, const std::string& fileName,
                 model::LoadReport* report = nullptr);

// Puts KiCad copper layer names in physical order: F.Cu, the inner layers by number, B.Cu.
void SortCoppers(std::vector<std::string>& coppers);

}  // namespace interchange
