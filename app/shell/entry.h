#pragma once
// The program's start: logging, the crash log, the runtime root, then either
// the command-line render or the main window.

#include <string>
#include <vector>

namespace velmora {

// Runs the program with its command line (the program's name first) and
// returns the process's exit code.
int run_program(const std::vector<std::string>& args);

}  // namespace velmora
