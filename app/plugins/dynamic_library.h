#pragma once
// A plug-in module loaded with dlopen, closed when the holder goes.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "app/core/result.h"

namespace velmora {

class DynamicLibrary {
public:
    static Result<DynamicLibrary> open(const std::filesystem::path& path);

    DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary() { close(); }

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // The address of an export that may itself be null; fails with the
    // loader's text only when there is no such export.
    Result<void*> export_address(const char* name) const;
    // The loader's description of the last failure.
    static std::string last_error();
    void* handle() const { return handle_; }
    void close();

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace velmora
