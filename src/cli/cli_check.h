// The check and diff commands: findings and differences of stack-ups read from any format.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/findings.h"
#include "model/stak.h"
#include "model/stak_diff.h"

namespace cli {

// A stack-up read for checking or comparing, with what its reader noted and what its format
// can carry.
struct LoadedFile {
  model::Tstak stak;
  model::LoadReport report;
  model::CarriedFields carried;
  std::string message;  // the reader's note for the user
};

// Reads a file into a LoadedFile; throws like the readers do (a UsageError-free
// std::exception naming the file, ImportError with its line).
using Loader = std::function<void(const std::string& path, LoadedFile& file)>;

enum class CheckFormat { Text, Json };

// Prints every load note and finding of each file and a summary. Exit status: 1 when any
// error was found (or, with strict, any warning), else 0.
int RunCheck(const std::vector<std::string>& files, bool strict, CheckFormat format,
             const Loader& load, std::ostream& out, std::ostream& err);

// Prints every difference beyond the relative tolerance and the fields not compared.
// Exit status: 0 equal, 1 different, 2 when a file cannot be read.
int RunDiff(const std::string& pathA, const std::string& pathB, double tolerance,
            const Loader& load, std::ostream& out, std::ostream& err);

// One finding as a check prints it: "FILE:LINE: severity: entry: message", the line left
// out where it is not known.
std::string FindingText(const std::string& file, const model::Finding& finding);

}  // namespace cli
