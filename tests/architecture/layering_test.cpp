// The architecture, read from the include lines: which folder of app/ may
// include which, and which files may touch the toolkit or the application
// object. A newcomer reads the layers in the table below.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Layers, lowest first. A file of a layer includes files of its own layer
// and of the layers its row names; siblings on one level (media and
// plugins, render and live) do not include each other. Every file in a
// folder belongs to the folder's layer, whatever its name.
//   core         result and error types, logging, the lock wrapper
//   model        records and their JSON form, MIDI files, General MIDI tables
//   media        audio decoding, the WAV reader, durations and caches
//   plugins      the instance interface and the VST3 and CLAP hosts
//   mix          the per-track pipeline, voices, clips, master bus, meters
//   render       render jobs, sinks, the render thread
//   live         engine handles of the running project, transport, devices
//   project      project folders, settings, templates, MIDI import, undo
//   application  the application object, its feature records, their
//                commands and their views (one folder per feature)
//   entry        the program's start (main.cpp, the only file at app/'s root)
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"core", {}},
    {"model", {"core"}},
    {"media", {"core", "model"}},
    {"plugins", {"core", "model"}},
    {"mix", {"core", "model", "media", "plugins"}},
    {"render", {"core", "model", "media", "plugins", "mix"}},
    {"live", {"core", "model", "media", "plugins", "mix"}},
    {"project", {"core", "model", "media", "plugins", "mix", "render", "live"}},
    {"application", {"core", "model", "media", "plugins", "mix", "render", "live", "project"}},
    {"entry", {"core", "model", "media", "plugins", "mix", "render", "live", "project", "application"}},
};

// The layer of each folder under app/ (a subfolder takes its parent's).
const std::map<std::string, std::string> kFolderLayer = {
    {"core", "core"},
    {"model", "model"},
    {"media", "media"},
    {"plugins", "plugins"},
    {"mix", "mix"},
    {"render", "render"},
    {"live", "live"},
    {"project", "project"},
    // The application: the object itself, the frame and its dialogs (shell),
    // then one folder per feature.
    {"shell", "application"},
    {"transport", "application"},         // play, pause, record, MIDI input, devices
    {"engine_sync", "application"},       // what the engine learns after an edit
    {"live_plugins", "application"},      // the tracks' live instruments and effects
    {"project_commands", "application"},  // new, open, save, autosave, undo, MIDI files
    {"clip_audio", "application"},        // clips' files: paths, lengths, durations
    {"export", "application"},            // the Export Audio window and its renders
    {"arranger", "application"},
    {"editor", "application"},
    {"panels", "application"},
    {"performance", "application"},
    {"quillsynth", "application"},
};

const fs::path kAppRoot = fs::path(VELMORA_SOURCE_DIR) / "app";

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_drawing_file(const std::string& stem) { return ends_with(stem, "_view") || ends_with(stem, "_panel"); }

// The layer of a file given by its path below app/; empty for a folder the
// table does not know.
std::string layer_of(const fs::path& relative) {
    if (!relative.has_parent_path()) return "entry";
    const auto found = kFolderLayer.find(relative.begin()->string());
    return found == kFolderLayer.end() ? std::string() : found->second;
}

struct SourceFile {
    fs::path relative;  // below app/
    std::string text;
};

std::vector<SourceFile> app_sources() {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(kAppRoot)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({fs::relative(entry.path(), kAppRoot), std::move(text)});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.relative < b.relative; });
    return files;
}

std::vector<std::string> includes_of(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

TEST(Layering, EveryFolderOfAppHasALayer) {
    ASSERT_TRUE(fs::is_directory(kAppRoot)) << kAppRoot;
    for (const auto& entry : fs::directory_iterator(kAppRoot)) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(kFolderLayer.contains(entry.path().filename().string()))
            << "app/" << entry.path().filename().string() << " is missing from the layer table";
    }
}

TEST(Layering, NoFileIncludesAHigherLayerOrASibling) {
    const std::regex own_include(R"re(#include\s+"app/([^"]+)")re");
    std::vector<std::string> faults;
    for (const SourceFile& file : app_sources()) {
        const std::string layer = layer_of(file.relative);
        ASSERT_FALSE(layer.empty()) << file.relative;
        for (const std::string& included : includes_of(file.text, own_include)) {
            const std::string target = layer_of(fs::path(included));
            if (target == layer || kMayInclude.at(layer).contains(target)) continue;
            faults.push_back("app/" + file.relative.string() + " (" + layer + ") includes app/" + included + " (" +
                             target + ")");
        }
    }
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const std::string& fault : faults) all += fault + "\n";
        return all;
    }();
}

TEST(Layering, OnlyDrawingFilesIncludeTheToolkit) {
    const std::regex toolkit_include(R"re(#include\s+[<"]((?:backends/)?imgui[^>"]*)[>"])re");
    for (const SourceFile& file : app_sources()) {
        const std::vector<std::string> toolkit = includes_of(file.text, toolkit_include);
        const bool drawing = file.relative.extension() == ".cpp" && is_drawing_file(file.relative.stem().string());
        EXPECT_TRUE(toolkit.empty() || drawing) << "app/" << file.relative.string() << " includes " << toolkit.front();
    }
}

// The engine folders hold no piece of the application object, so that they
// build and run without it (the command-line render, the engine tests).
TEST(Layering, ApplicationMethodsLiveInApplicationFolders) {
    const std::regex method_definition(R"re(\bDawApp::~?[A-Za-z_]+\s*\()re");
    for (const SourceFile& file : app_sources()) {
        if (!std::regex_search(file.text, method_definition)) continue;
        EXPECT_EQ(layer_of(file.relative), "application")
            << "app/" << file.relative.string() << " defines DawApp methods outside the application's folders";
    }
}

}  // namespace
