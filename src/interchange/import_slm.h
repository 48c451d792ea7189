// Reading a substrate file: layers, metals and vias, then levels from their heights.
#pragma once

#include <string>

#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// A model that already has dielectrics is replaced by a fresh one first; otherwise the file's
// entries are appended. Returns the note for the user (empty when there is nothing to tell).
std::string ImportSlm(model::Tstak& stak, const model::TextLines& lines);

}  // namespace interchange
