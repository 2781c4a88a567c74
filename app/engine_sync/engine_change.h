#pragma once
// What the engine must learn after an edit of the project: exactly the parts
// that changed, so that an edit made while playing is heard from the next
// blocks and nothing else is rebuilt.

#include <cstddef>
#include <utility>
#include <vector>

namespace velmora {

struct EngineChange {
    // The track list itself: tracks added, removed, moved or replaced, and
    // everything on them (notes, lanes, mix settings, handles).
    bool tracks = false;
    // The audio clips' schedule: clips moved, cut, added, retuned.
    bool audio_clips = false;
    // Audio clips on files the engine may not have decoded yet (recordings,
    // drops): the schedule, and the files decoded before they are reached.
    bool new_audio_files = false;
    // Level, mute and solo of every track, the routes and launch settings.
    bool mix_settings = false;
    // The tracks' live instruments and effects (the handles' instances).
    bool instances = false;
    // The notes, and the lanes, of these tracks.
    std::vector<std::size_t> note_tracks;
    std::vector<std::size_t> automation_tracks;
    // The built-in sampler's settings of these tracks: the engine plays them
    // from the next block, and the notes sounding with the old ones end.
    std::vector<std::size_t> sampler_tracks;

    static EngineChange none() { return {}; }
    static EngineChange track_notes(std::size_t t) { return none().with_notes(t); }
    static EngineChange track_automation(std::size_t t) {
        EngineChange change;
        change.automation_tracks.push_back(t);
        return change;
    }
    static EngineChange track_sampler(std::size_t t) {
        EngineChange change;
        change.sampler_tracks.push_back(t);
        return change;
    }
    static EngineChange track_list() { return with(&EngineChange::tracks); }
    static EngineChange clips() { return with(&EngineChange::audio_clips); }
    static EngineChange new_audio() { return with(&EngineChange::new_audio_files); }
    static EngineChange mix() { return with(&EngineChange::mix_settings); }

    EngineChange with_notes(std::size_t t) && {
        note_tracks.push_back(t);
        return std::move(*this);
    }
    EngineChange with_clips() && {
        audio_clips = true;
        return std::move(*this);
    }
    EngineChange with_mix() && {
        mix_settings = true;
        return std::move(*this);
    }

private:
    static EngineChange with(bool EngineChange::*part) {
        EngineChange change;
        change.*part = true;
        return change;
    }
};

}  // namespace velmora
