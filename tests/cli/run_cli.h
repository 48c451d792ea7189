// Runs the command-line tool in process, as its main would, and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

struct Result {
  int status;
  std::string out;
  std::string err;
};

inline Result RunCli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = cli::run(args, out, err);
  return {status, out.str(), err.str()};
}
