#include "app/plugins/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace velmora {

namespace {

// RTLD_LOCAL keeps one plug-in's symbols from resolving another's.
#if defined(VELMORA_KEEP_PLUGIN_MODULES)
// The leak checker runs at exit, long after plug-ins were closed. A module
// that stays mapped keeps its code named in the stacks of the blocks it
// allocated, so a plug-in's own leaks can be told from the host's, and keeps
// its globals, whose blocks are then still reachable.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

}  // namespace

Result<DynamicLibrary> DynamicLibrary::open(const std::filesystem::path& path) {
    void* handle = ::dlopen(path.c_str(), kOpenFlags);
    if (!handle) return fail(last_error());
    return DynamicLibrary(handle);
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

Result<void*> DynamicLibrary::export_address(const char* name) const {
    if (!handle_) return fail(std::string("library not open"));
    ::dlerror();  // a stale error would read as this lookup's
    void* address = ::dlsym(handle_, name);
    if (const char* error = ::dlerror()) return fail(std::string(error));
    return address;
}

std::string DynamicLibrary::last_error() {
    const char* error = ::dlerror();
    return error ? error : "unknown dynamic loader error";
}

void DynamicLibrary::close() {
    if (handle_) ::dlclose(std::exchange(handle_, nullptr));
}

}  // namespace velmora
