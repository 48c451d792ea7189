// Reading a native text while noting what the reader skips or defaults.
#pragma once

#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace model {

// Reads exactly as ReadStakText does and, in addition, fills report with a note for every
// value read as 0 or empty, every line ignored and every mapping that matches no entry, and
// with the line each entry and mapping came from.
void ReadStakText(Tstak& stak, const TextLines& lines, LoadReport& report);

}  // namespace model
