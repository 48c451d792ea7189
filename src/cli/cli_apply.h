// The apply command: a stack-up set into an existing design, everything else in it kept.
#pragma once

#include <ostream>
#include <string>

#include "interchange/apply_report.h"
#include "model/stak.h"

namespace cli {

// The designs a stack-up can be applied to, by the extension of their name.
enum class DesignKind { None, KicadBoard, SonnetProject };
DesignKind DesignKindOf(const std::string& path);

// The one place that picks how a stack-up goes into a design of a kind: the design's new text
// and what changes. Throws with a message naming the design when it cannot be done.
interchange::ApplyOutcome ApplyToDesign(DesignKind kind, const model::Tstak& stak,
                                        const std::string& text, const std::string& path);

struct ApplyOptions {
  std::string stackup;  // the file the stack-up was read from, for the report
  std::string design;
  std::string output;  // empty: the design itself
  bool dryRun = false;
  bool noBackup = false;
};

// Reads the design, prints what applying changes and keeps, and unless it is a dry run writes
// the result atomically to the output, or over the design after keeping it as DESIGN.bak.
// Nothing is written when the design cannot be read, the stack-up does not fit or the target
// may not be written: those throw, naming the file and the reason.
void RunApply(const model::Tstak& stak, const ApplyOptions& options, std::ostream& out);

}  // namespace cli
