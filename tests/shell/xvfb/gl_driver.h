#pragma once
// Keeps the OpenGL driver mapped after the window ends, for the leak checker.

#include <dlfcn.h>
#include <link.h>

#include <string_view>

namespace velmora::testing {

// Mesa's DRI driver is unloaded when GLFW ends, and LeakSanitizer then finds
// blocks only that driver's globals pointed to, in a module it can no longer
// name (so no suppression pattern can match them). Keeping the loaded driver
// mapped keeps those blocks reachable; leaks of our own still show.
inline void keep_gl_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace velmora::testing
