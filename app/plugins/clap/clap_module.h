#pragma once
// A CLAP module file loaded once and shared: the first instance of a module
// initialises its entry, later ones reuse it, and the entry is de-initialised
// and the library unloaded when the last holder lets go.

#include <clap/entry.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/plugins/dynamic_library.h"
#include "app/core/result.h"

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

// Why a module could not be taken into use; each caller words it its own way.
enum class ClapModuleFailure { Open, NoEntry, NullEntry, Version, Path, Init };

struct ClapModuleLoad {
    std::shared_ptr<ClapModule> module;  // null on failure
    ClapModuleFailure failure = ClapModuleFailure::Open;
    std::string detail;  // the loader's text, or the versions that differ
};

// The module at `binary`, loaded and initialised unless a holder of it is
// alive already. Instances and scans both go through here, so a module's
// entry is never initialised twice on the one library the loader shares.
ClapModuleLoad acquire_clap_module(const std::filesystem::path& binary);

}  // namespace velmora
