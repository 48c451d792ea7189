/*
 * Makes output byte-exact and oversized writes non-fatal, then runs the command-line arguments.
 */
#include <iostream>

#include "cli/cli.h"
#include "cli/platform.h"

int main(int argc, char** argv) {
  cli::SetBinaryStandardStreams();
  cli::FailWritesPastTheFileSizeLimit();
  std::vector<std::string> args(argv + 1, argv + argc);
  return cli::run(args, std::cout, std::cerr);
}
