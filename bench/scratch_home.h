#pragma once
// Settings and folders of a benchmark's own, never the user's: a fresh
// temporary folder becomes HOME, XDG_CONFIG_HOME and APPDATA, and is removed
// afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace velmora {

struct ScratchHome {
    std::filesystem::path path;
    ScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        setenv("APPDATA", (path / "appdata").c_str(), 1);
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
};

}  // namespace velmora
