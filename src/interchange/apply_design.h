// Applying a stack-up to an existing design of any kind this program can change, and writing the
// result with the original kept: what the command line's apply and the editor's Apply to design
// share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interchange/apply_report.h"
#include "model/stak.h"

namespace interchange {

// The designs a stack-up can be applied to, by the extension of their name.
enum class DesignKind { None, KicadBoard, SonnetProject };
DesignKind DesignKindOf(const std::string& path);
// "a KiCad board (.kicad_pcb) or a Sonnet project (.son)", for messages.
std::string ApplicableDesigns();

// How the stack-up's levels meet a Sonnet project's (pairs of stack-up level A and project
// level B, from "--level A=B"); empty: the same levels. Boards match by copper order.
using LevelMap = std::vector<std::pair<int, int>>;
// Reads "A=B" (two whole numbers from 0); nullopt-like false when it is not that.
bool ParseLevelPair(const std::string& text, std::pair<int, int>& pair);

// The design's new text and what changes. Throws a FileError naming the design when the
// stack-up does not fit it, an ImportError when the design cannot be read.
ApplyOutcome ApplyToDesign(const model::Tstak& stak, const std::string& text,
                           const std::string& path, const LevelMap& levels = {});

// The report, one line each: "Changes:" with "  what: old → new" (or " none"), then "Kept:" and
// "Notes:" where there are any. Names are shown with control characters escaped.
std::vector<std::string> ApplyReportLines(const ApplyReport& report);

// Writes the applied text atomically to `output`, or over `design` when output is empty (or the
// same file); over the design, the original text is first kept as DESIGN.bak unless `backup` is
// false. Nothing is written for a target that may not be replaced. Returns the backup written
// (empty for none).
std::string WriteAppliedDesign(const std::string& design, const std::string& originalText,
                               const std::string& appliedText, const std::string& output,
                               bool backup);
// True when output names the design itself (or is empty).
bool WritesOverDesign(const std::string& design, const std::string& output);

}  // namespace interchange
