// The floor of a command-line tool's start: a C++ program that prints one line, built with the
// same flags as stakwise-cli.
#include <iostream>

int main() {
  std::cout << "usage: print_one_line\n";
  return 0;
}
