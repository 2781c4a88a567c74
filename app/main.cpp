#include <string>
#include <vector>

#include "app/plugins/x11_error_handler.h"
#include "app/shell/entry.h"

int main(int argc, char** argv) {
    // Before any thread exists: Xlib's default handler would end the program
    // at the first X error of any connection, a plug-in editor's included.
    velmora::install_x11_error_handler();
    return velmora::run_program(std::vector<std::string>(argv, argv + argc));
}
