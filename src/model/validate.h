// Checks of a stack-up that catch wrong values before they cost a simulation run.
#pragma once

#include <string>
#include <vector>

#include "model/findings.h"
#include "model/stak.h"

namespace model {

// Every finding about the stack-up, entries in list order (dielectrics, metals, vias, then
// mappings shared between entries). Lines are left 0; see AttachLines.
std::vector<Finding> ValidateStak(const Tstak& stak);

// Fills in the line of every finding whose entry the reader placed.
void AttachLines(std::vector<Finding>& findings, const SourceLines& lines);

// "dielectric 3 "FR4"", "metal "Cu" (TOP)", "via "V1" (VIA12)": the entry as a person names it.
std::string EntryLabel(const Tstak& stak, const EntryRef& entry);

// A GDSII mapping as typed: "layer" or "layer;datatype", both in 0..65535.
bool IsValidGDSMapping(std::string_view mapping);

}  // namespace model
