#pragma once
// An application object whose working directory holds a `synths` folder,
// into which a test copies the test plug-ins it needs: a stored plug-in path
// is only loaded from such a folder. Settings go to a temporary APPDATA and
// HOME is empty, so no installed plug-in is seen. The probe plug-ins log to
// a file of the temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mix/track_runtime.h"
#include "app/model/track.h"
#include "app/shell/daw_app.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora::testing {

class InstrumentFixture : public ::testing::Test {
protected:
    InstrumentFixture()
        : appdata_("APPDATA", (temp_ / "appdata").string()),
          home_("HOME", (temp_ / "home").string()),
          clap_path_("CLAP_PATH", std::nullopt),
          probe_log_("VELMORA_PROBE_LOG", (temp_ / "probe.log").string()),
          probe_fail_("VELMORA_PROBE_FAIL", std::nullopt),
          probe_kind_("VELMORA_PROBE_KIND", "instrument"),
          cwd_((std::filesystem::create_directories(temp_ / "cwd/synths"), temp_ / "cwd")) {
        app = std::make_unique<DawApp>();
    }

    // Copies a plug-in bundle folder or module file into synths/<stem>/ and
    // returns the relative path a project stores for it. A copy, not a link:
    // a link would lead out of the plug-in folders and be refused.
    std::string install(const std::filesystem::path& plugin) { return install_in(plugin, plugin.stem().string()); }

    // The same into synths/<folder>/.
    std::string install_in(const std::filesystem::path& plugin, const std::string& folder) {
        const std::filesystem::path target = temp_ / "cwd/synths" / folder / plugin.filename();
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy(plugin, target, std::filesystem::copy_options::recursive);
        return "synths/" + folder + "/" + plugin.filename().string();
    }

    std::filesystem::path installed(const std::string& stored_path) const { return temp_ / "cwd" / stored_path; }

    // Replaces the demo project; track 0 is selected, none is active.
    void use_tracks(std::vector<Track> tracks) {
        app->project.tracks = std::move(tracks);
        app->track_runtimes.clear();
        for (const Track& track : app->project.tracks) app->track_runtimes.push_back(new_track_runtime(track));
        app->selected_track = 0;
        app->active_track.reset();
    }

    static Track instrument_track(std::optional<std::string> path, std::optional<std::string> clap_id = std::nullopt) {
        Track track;
        track.name = "Lead";
        track.instrument_path = std::move(path);
        track.instrument_clap_id = std::move(clap_id);
        return track;
    }

    std::vector<std::string> probe_log() const { return probe_calls(temp_ / "probe.log"); }

    // The last line of the probe's log whose call is `call`; empty when none.
    std::string last_line(const std::string& call) const {
        std::string found;
        for (const std::string& line : split_lines(read_text(temp_ / "probe.log"))) {
            if (first_word(line) == call) found = line;
        }
        return found;
    }

    static std::size_t count_of(const std::vector<std::string>& calls, const std::string& call) {
        std::size_t count = 0;
        for (const std::string& c : calls) count += c == call ? 1 : 0;
        return count;
    }

    TempFolder temp_;
    ScopedEnv appdata_;
    ScopedEnv home_;
    ScopedEnv clap_path_;
    ScopedEnv probe_log_;
    ScopedEnv probe_fail_;
    ScopedEnv probe_kind_;
    ScopedCwd cwd_;
    std::unique_ptr<DawApp> app;
};

}  // namespace velmora::testing
