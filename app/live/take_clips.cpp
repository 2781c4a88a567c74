/*
 * Turns recorded launches into clips on the arranger's tracks. For each take the source clip is
 * looked up, copied, moved and cut to the take, then appended to the take's track. The returned
 * summary gathers what was added as the loop runs.
 */
#include "app/live/take_clips.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/text.h"
#include "app/model/clip_ids.h"
#include "app/model/clip_location.h"

namespace velmora {

// A note over beats 3 to 5 in a window from 4 to 8 becomes start 4, length 1. The comparison also
// turns away a NaN length, and a refused note is left unchanged.
bool trim_note_to_window(PianoRollNote& note, float window_start, float window_end) {
    const float start = std::max(note.start_beats, window_start);
    const float length = std::min(note.start_beats + note.length_beats, window_end) - start;
    if (!(length > 0.0f)) return false;
    note.start_beats = start;
    note.length_beats = length;
    return true;
}

Clip build_take_clip(Clip source, std::size_t take_track, float start_beat, float end_beat, bool looping,
                     std::uint64_t new_id) {
    const float take_length = std::max(end_beat - start_beat, kMinTakeBeats);
    const float source_length = std::max(source.length_beats, kMinTakeClipBeats);
    // For a 10-beat take of a 4-beat source, looping gives 10 beats and a one-shot 4.
    const float clip_length = std::max(looping ? take_length : std::min(take_length, source_length), kMinTakeClipBeats);
    const float source_start = source.start_beats;

    Clip clip = std::move(source);
    clip.link_id.reset();
    clip.id = new_id;
    clip.track = take_track;
    clip.start_beats = std::max(start_beat, 0.0f);
    clip.length_beats = clip_length;
    if (is_blank(clip.name)) clip.name = "Performance";
    if (clip.is_midi) {
        // Notes sit at absolute beats: moving a clip from beat 8 to 20 shifts a note at 9 to 21.
        const float shift = clip.start_beats - source_start;
        const float window_end = clip.start_beats + clip_length;
        std::erase_if(clip.midi_notes, [&](PianoRollNote& note) {
            note.start_beats = std::max(note.start_beats + shift, 0.0f);
            return !trim_note_to_window(note, clip.start_beats, window_end);
        });
        clip.midi_source_beats = looping ? std::optional(clip.midi_source_beats.value_or(source_length)) : std::nullopt;
    } else {
        clip.audio_source_beats =
            looping ? std::optional(clip.audio_source_beats.value_or(source_length)) : std::nullopt;
    }
    return clip;
}

AddedTakeClips add_take_clips(std::vector<Track>& tracks, const std::vector<PerformanceTake>& takes) {
    AddedTakeClips added;
    std::uint64_t next_id = next_clip_id_of(tracks);
    for (const PerformanceTake& take : takes) {
        const std::optional<ClipLocation> source = find_clip_location(tracks, take.source_clip_id);
        if (!source || take.track >= tracks.size()) continue;
        // The source is passed by value, so the append below may reallocate the same track's clips
        // without harm.
        Clip clip = build_take_clip(tracks[source->track].clips[source->clip], take.track, take.start_beat,
                                    take.end_beat, take.looping, next_id);
        added.tracks.insert(take.track);
        // Read before the clip is moved from below.
        added.audio = added.audio || !clip.is_midi;
        added.last_id = clip.id;
        ++added.count;
        tracks[take.track].clips.push_back(std::move(clip));
        (void)take_clip_id(next_id);
    }
    return added;
}

}  // namespace velmora
