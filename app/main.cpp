#include <string>
#include <vector>

#include "app/shell/entry.h"

int main(int argc, char** argv) { return velmora::run_program(std::vector<std::string>(argv, argv + argc)); }
