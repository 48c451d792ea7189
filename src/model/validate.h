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

// What a check reports for a read stack-up: the reader's notes, then the findings with the
// lines their entries came from. The command line and the editor's problems list both use it.
std::vector<Finding> CheckStak(const Tstak& stak, const LoadReport& report);

// "2 errors, 1 warning" (and notes when there are any): the count a status bar shows.
std::string FindingCountText(const std::vector<Finding>& findings);

// "dielectric 3 "FR4"", "metal "Cu" (TOP)", "via "V1" (VIA12)": the entry as a person names it.
std::string EntryLabel(const Tstak& stak, const EntryRef& entry);

// A GDSII mapping as typed: "layer" or "layer;datatype", both in 0..65535.
bool IsValidGDSMapping(std::string_view mapping);

}  // namespace model
