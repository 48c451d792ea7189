// The native ".stak" text: one entry per line, mappings last.
#pragma once

#include "model/stak.h"
#include "model/text_file.h"

namespace model {

// The whole native text of a stack-up.
void BuildStakText(const Tstak& stak, TextLines& lines);
TextLines BuildStakText(const Tstak& stak);

// A placed via with a Volume, Surface or Array tail gets "PadsOff" for empty pads and 100 for a
// zero fill factor, the values its line is written with. Returns whether anything changed.
bool RepairViaTail(TVia& via);
// The same for every via: the document keeps its vias as their lines are written.
void RepairViaTails(Tstak& stak);

// Hands every line, in order, to ParseStakString.
void ReadStakText(Tstak& stak, const TextLines& lines);

}  // namespace model
