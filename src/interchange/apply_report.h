// What applying a stack-up to an existing design changes and keeps, for a report before writing.
#pragma once

#include <string>
#include <vector>

namespace interchange {

// One value that applying changes, e.g. {"Dielectric 2 (core) thickness", "0.2 mm", "0.22 mm"}.
struct AppliedChange {
  std::string what;
  std::string before;
  std::string after;
};

struct ApplyReport {
  std::vector<AppliedChange> changes;  // in file order
  std::vector<std::string> kept;       // what was left as it was, one line each
  std::vector<std::string> notes;      // anything else the user should know
};

// The design's new text and what it took to get there; text equals the input when nothing changes.
struct ApplyOutcome {
  std::string text;
  ApplyReport report;
};

}  // namespace interchange
