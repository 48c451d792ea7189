// Reading a substrate file: layers, metals and vias, then levels from their heights.
#pragma once

#include <string>

#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// A model that already has dielectrics is replaced by a fresh one first; otherwise the file's
// entries are appended. Returns the note for the user (empty when there is nothing to tell).
// When report is given, it receives what was skipped, defaulted or changed, in file order, and
// the line each new entry came from; the stack-up read is the same.
std::string ImportSlm(model::Tstak& stak, const model::TextLines& lines,
                      model::LoadReport* report = nullptr);

}  // namespace interchange
