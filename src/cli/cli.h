// stakwise-cli: every reader and writer of the core without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Runs one command line (without the program name). Exit status: 0 done, 1 failed, 2 wrong usage.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
