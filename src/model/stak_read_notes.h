// Reading a native text while noting what the reader skips or defaults.
#pragma once

#include <string_view>

#include "model/findings.h"
#include "model/stak.h"
#include "model/text_file.h"

namespace model {

// Reads exactly as ReadStakText does and, in addition, fills report with a note for every
// value read as 0 or empty, every line ignored and every mapping that matches no entry, and
// with the line each entry and mapping came from.
void ReadStakText(Tstak& stak, const TextLines& lines, LoadReport& report);

// Notes a number field that a reader reads as 0 because it is missing (empty text) or not a
// number: "WHAT NAME is missing, read as 0" or "WHAT NAME "TEXT" is not a number, read as 0".
// "INF" counts as a number. Every reader words these notes alike through this.
void NoteNumberField(LoadReport& report, int lineNo, std::string_view what, std::string_view name,
                     std::string_view text, bool integer = false);

}  // namespace model
