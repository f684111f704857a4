/*
 * Runs nimbrelctl on the command-line words after the program name, with the standard output and
 * error streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/Nimbrelctl.h"

int main(int argc, char** argv) {
  return cli::RunNimbrelctl(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
