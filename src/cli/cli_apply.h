// The apply command: a stack-up set into an existing design, everything else in it kept.
#pragma once

#include <ostream>
#include <string>

#include "interchange/apply_design.h"
#include "model/stak.h"

namespace cli {

struct ApplyOptions {
  std::string stackup;  // the file the stack-up was read from, for the report
  std::string design;
  std::string output;  // empty: the design itself
  bool dryRun = false;
  bool noBackup = false;
  interchange::LevelMap levels;  // --level A=B
};

// Reads the design, prints what applying changes and keeps, and unless it is a dry run writes
// the result atomically to the output, or over the design after keeping it as DESIGN.bak.
// Nothing is written when the design cannot be read, the stack-up does not fit or the target
// may not be written: those throw, naming the file and the reason.
void RunApply(const model::Tstak& stak, const ApplyOptions& options, std::ostream& out);

}  // namespace cli
