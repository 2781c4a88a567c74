// Loads a plug-in module with the host's loader, lets it lose a block,
// unloads it, then exits; with "and-host" the host loses a block of its own
// too. The leak checker's verdict at exit is the exit code.
//
//     velmora_leak_check_child <module> plugin|and-host

#include <cstdio>
#include <string_view>

#include "app/plugins/dynamic_library.h"

namespace {

char* volatile held = nullptr;

__attribute__((noinline)) void host_loses_a_block() {
    held = new char[700];
    held[0] = 1;
    held = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    {
        velmora::Result<velmora::DynamicLibrary> module = velmora::DynamicLibrary::open(argv[1]);
        if (!module) {
            std::fprintf(stderr, "%s\n", module.error().c_str());
            return 3;
        }
        auto leak = reinterpret_cast<void (*)()>(module->symbol("velmora_leak_a_block"));
        if (leak == nullptr) return 4;
        leak();
    }
    if (std::string_view(argv[2]) == "and-host") host_loses_a_block();
    return 0;
}
