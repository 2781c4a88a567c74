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
    {"parameters", "application"},        // the Parameters view: instrument, effects, clip properties
    {"piano_roll", "application"},        // the piano roll, its lanes and tools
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

// The engine learns an edit of saved data only through edit_project, which
// names what changed; the functions that publish to the engine live in
// app/engine_sync/ (and app/live_plugins/ publishes the instances it makes
// and retires). Besides edit_project, only the steps that replace or
// start the whole project call them: a new caller fails here, and so does a
// listed file that no longer needs its entry.
TEST(Layering, OnlyTheEditPathPublishesToTheEngine) {
    const std::regex publish_call(
        R"re(\b(sync_tracks_to_engine|publish_track_mix_settings|sync_track_notes|publish_track_list|)re"
        R"re(refresh_engine_audio_clips|publish_loop_range|sync_engine_meter_slots|reconcile_track_links|)re"
        R"re(play_new_audio_clips|publish_engine_change)\s*\(\s*\*?app\b)re");
    const std::set<fs::path> allowed = {
        "shell/edit_project.h",
        // Replace or start the whole project: every part of it is new.
        "shell/daw_app.cpp",
        "project_commands/project_folder_load_commands.cpp",
        "project_commands/project_new_commands.cpp",
        "project_commands/template_commands.cpp",
        "project_commands/undo_commands.cpp",
        "project_commands/midi_import_commands.cpp",
        "project_commands/project_teardown_commands.cpp",
        "export/render_commands.cpp",
        "transport/playback_start_commands.cpp",
        // The loop range is the transport's, not saved data.
        "transport/live_frame_commands.cpp",
    };
    std::set<fs::path> calling;
    for (const SourceFile& file : app_sources()) {
        const fs::path folder = *file.relative.begin();
        if (folder == fs::path("engine_sync") || folder == fs::path("live_plugins")) continue;
        if (std::regex_search(file.text, publish_call)) calling.insert(file.relative);
    }
    for (const fs::path& file : calling) {
        EXPECT_TRUE(allowed.contains(file))
            << "app/" << file.string() << " publishes to the engine: go through edit_project";
    }
    for (const fs::path& file : allowed) {
        EXPECT_TRUE(calling.contains(file))
            << "app/" << file.string() << " no longer publishes by hand: drop its entry";
    }
}

}  // namespace
