// A plug-in module that loses a block it allocated, the way the editor test
// plug-in does on some machines: grown with realloc and dropped.

#include <cstdlib>

namespace {
void* volatile held = nullptr;
}

extern "C" __attribute__((visibility("default"))) void velmora_leak_a_block() {
    void* block = std::malloc(64);
    held = std::realloc(block, 640);
    held = nullptr;
}
