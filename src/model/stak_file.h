// The native ".stak" text: one entry per line, mappings last.
#pragma once

#include "model/stak.h"
#include "model/text_file.h"

namespace model {

// The whole native text of a stack-up. May repair vias (see TVia::GetAsString).
void BuildStakText(Tstak& stak, TextLines& lines);
TextLines BuildStakText(Tstak& stak);

// Hands every line, in order, to ParseStakString.
void ReadStakText(Tstak& stak, const TextLines& lines);

}  // namespace model
