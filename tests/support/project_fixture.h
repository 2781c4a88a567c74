#pragma once
// An application object in a sandbox: settings under a temporary APPDATA, a
// working directory with a `synths` folder of installed (fake) plug-ins, and
// HOME pointing at an empty folder so no real plug-in folder is seen.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/model/track_labels.h"
#include "app/model/json_codec.h"
#include "app/shell/daw_app.h"
#include "support/temp_folder.h"

namespace velmora::testing {

class ProjectFixture : public ::testing::Test {
public:
    // Also for tests that need no fixture of their own.
    static Clip midi_clip(std::uint64_t id, float start, float length, std::vector<PianoRollNote> notes = {}) {
        Clip clip;
        clip.id = id;
        clip.start_beats = start;
        clip.length_beats = length;
        clip.is_midi = true;
        clip.midi_notes = std::move(notes);
        return clip;
    }

    static void write_project(const std::filesystem::path& project_folder, const ProjectState& project) {
        write_text(project_folder / "project.json", json::to_json(project));
    }

protected:
    ProjectFixture()
        : appdata_("APPDATA", (temp_ / "appdata").string()),
          home_("HOME", (temp_ / "home").string()),
          clap_path_("CLAP_PATH", std::nullopt),
          cwd_((std::filesystem::create_directories(temp_ / "cwd/synths"), temp_ / "cwd")) {
        app = std::make_unique<DawApp>();
    }

    // A VST3 bundle inside the working directory's synths folder; returns the
    // path a project stores for it.
    std::string install_plugin(const std::string& name) {
        const std::filesystem::path bundle = temp_ / "cwd/synths" / name / (name + ".vst3");
        std::filesystem::create_directories(bundle / "Contents/x86_64-linux");
        return "synths/" + name + "/" + name + ".vst3";
    }

    std::filesystem::path folder(const std::string& name) const { return temp_ / name; }


    // A project folder `name` holding one empty track named "Loaded".
    std::filesystem::path one_track_project_on_disk(const std::string& name) {
        ProjectState project;
        project.name = name;
        Track track;
        track.name = "Loaded";
        track.level = 0.8f;
        track.instrument_params = params_named(default_cc_lane_names());
        project.tracks = {track};
        write_project(folder(name), project);
        return folder(name);
    }

    TempFolder temp_;
    ScopedEnv appdata_;
    ScopedEnv home_;
    ScopedEnv clap_path_;
    ScopedCwd cwd_;
    std::unique_ptr<DawApp> app;
};

}  // namespace velmora::testing
