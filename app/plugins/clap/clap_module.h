#pragma once
// A CLAP module file loaded once and shared: the first instance of a module
// initialises its entry, later ones reuse it, and the entry is de-initialised
// and the library unloaded when the last holder lets go.

#include <clap/entry.h>

#include <filesystem>
#include <memory>

#include "app/plugins/dynamic_library.h"
#include "engine/result.h"

namespace velmora {

class ClapModule {
public:
    ClapModule(DynamicLibrary library, const clap_plugin_entry_t* entry, std::filesystem::path path)
        : library_(std::move(library)), entry_(entry), path_(std::move(path)) {}
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;
    ~ClapModule();

    const clap_plugin_entry_t& entry() const { return *entry_; }
    const std::filesystem::path& path() const { return path_; }

private:
    DynamicLibrary library_;
    const clap_plugin_entry_t* entry_;
    std::filesystem::path path_;
};

// The module at `binary`, loaded and initialised unless an instance of it is
// alive already. Fails with kind Other and the texts instances report.
Result<std::shared_ptr<ClapModule>> acquire_clap_module(const std::filesystem::path& binary);

}  // namespace velmora
