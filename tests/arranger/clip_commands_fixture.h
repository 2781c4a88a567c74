#pragma once
// An application in a sandbox holding the given tracks, with the engine in
// step with them.

#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/sandboxed_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora::testing {

class ClipCommandsTest : public SandboxedApp {
protected:
    void use_tracks(std::vector<Track> tracks) {
        make_project_empty(app);
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            tracks[t].name = "Track " + std::to_string(t + 1);
            for (Clip& clip : tracks[t].clips) clip.track = t;
        }
        app.project.tracks = std::move(tracks);
        sync_tracks_to_engine(app);
        mark_clean(app);
    }

    const Clip* clip_with(std::uint64_t id) const {
        for (const Track& track : app.project.tracks) {
            for (const Clip& clip : track.clips) {
                if (clip.id == id) return &clip;
            }
        }
        return nullptr;
    }

    std::vector<std::uint64_t> clip_ids(std::size_t track) const {
        std::vector<std::uint64_t> ids;
        for (const Clip& clip : app.project.tracks.at(track).clips) ids.push_back(clip.id);
        return ids;
    }

    // The notes the engine plays on the track.
    std::vector<PianoRollNote> engine_notes(std::size_t track) {
        return **app.track_runtimes.at(track).state->notes.lock();
    }

    std::size_t queued_live_events(std::size_t track) {
        return app.track_runtimes.at(track).state->live_midi.lock()->size();
    }

    // The clip ids of the engine's running schedule.
    std::vector<std::uint64_t> scheduled_ids() {
        std::vector<std::uint64_t> ids;
        for (const ScheduledAudioClip& clip : *app.engine->clip_schedule.lock()) ids.push_back(clip.clip_id);
        return ids;
    }

    // Playing, with a schedule the next refresh must replace.
    void play_with_stale_schedule() {
        app.live.playing = true;
        ScheduledAudioClip stale;
        stale.clip_id = 999;
        app.engine->clip_schedule.set({stale});
    }
};

}  // namespace velmora::testing
