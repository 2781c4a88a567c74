#include <gtest/gtest.h>

#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"

namespace velmora {
namespace {

Clip midi_clip(float start, float length, std::vector<float> note_starts, std::optional<float> source = std::nullopt) {
    Clip clip;
    clip.is_midi = true;
    clip.start_beats = start;
    clip.length_beats = length;
    clip.midi_source_beats = source;
    for (const float note_start : note_starts) clip.midi_notes.push_back(new_piano_roll_note(note_start, 0.5f, 60, 100));
    return clip;
}

std::vector<float> starts(const std::vector<PianoRollNote>& notes) {
    std::vector<float> result;
    for (const auto& note : notes) result.push_back(note.start_beats);
    return result;
}

TEST(NoteFlattening, LoopingClipsRepeatOverTheirLength) {
    Track track;
    track.clips = {midi_clip(0, 8, {0.0f, 1.0f}, 2.0f)};
    EXPECT_EQ(starts(flatten_track_notes(track)), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));

    track.clips = {midi_clip(0, 8, {0.0f, 1.0f, 3.0f}, 2.0f)};  // a note beyond the period: plays as it stands
    EXPECT_EQ(starts(flatten_track_notes(track)), (std::vector<float>{0, 1, 3}));
    track.clips = {midi_clip(0, 8, {0.0f, 1.0f})};  // no source length: the period is the clip's length
    EXPECT_EQ(starts(flatten_track_notes(track)), (std::vector<float>{0, 1}));
    track.clips = {midi_clip(0, 2.00005f, {0.0f}, 2.0f)};  // within the tolerance: no repeat
    EXPECT_EQ(starts(flatten_track_notes(track)), (std::vector<float>{0}));
}

TEST(NoteFlattening, ATinyLoopInAHugeClipIsCutAtTheTrackLimitInsteadOfExhaustingMemory) {
    Track track;
    // 1e11 copies as written. A load refuses such a clip (below); the list
    // of a track edited into one stops at the track's limit.
    track.clips = {midi_clip(0, 1e7f, {0.0f}, 1e-4f)};
    const std::vector<PianoRollNote> notes = flatten_track_notes(track);
    EXPECT_EQ(notes.size(), std::size_t{1} << 22);
    EXPECT_EQ(notes[1].start_beats, 1e-4f);
}

// One note looping every beat over `beats`: that many notes when flattened.
Track looping_track(float beats) {
    Track track;
    track.clips = {midi_clip(0, beats, {0.0f}, 1.0f)};
    track.clips[0].id = 7;
    track.clips[0].name = "Loop";
    return track;
}

TEST(NoteFlattening, LimitsPerTrackAndPerProjectNameTheClipThatPassesThem) {
    const auto per_track = static_cast<float>(kMaxFlattenedNotesPerTrack);
    EXPECT_TRUE(check_flattened_note_limits({looping_track(per_track)}).ok());
    const auto one_more = check_flattened_note_limits({looping_track(per_track + 0.5f)});
    ASSERT_FALSE(one_more.ok());
    EXPECT_EQ(one_more.error(),
              "Clip \"Loop\" (id 7) on track 1 plays more notes, counting every repeat of its loop, than a track can "
              "hold (4194304)");

    // Two full tracks fill the project; a single note more on a third passes it.
    std::vector<Track> tracks = {looping_track(per_track), looping_track(per_track), looping_track(0.5f)};
    tracks[2].clips[0].id = 9;
    tracks[2].clips[0].midi_source_beats = std::nullopt;  // plays once, its one note
    const auto past_project = check_flattened_note_limits(tracks);
    ASSERT_FALSE(past_project.ok());
    EXPECT_EQ(past_project.error(),
              "Clip \"Loop\" (id 9) on track 3 plays more notes, counting every repeat of its loop, than a project "
              "can hold (8388608)");
    tracks.pop_back();
    EXPECT_TRUE(check_flattened_note_limits(tracks).ok());
}

TEST(NoteFlattening, ClipsAreMergedInStartOrder) {
    Track track;
    track.clips = {midi_clip(8, 4, {8.0f, 9.0f}), midi_clip(0, 4, {0.5f})};
    Clip audio;
    audio.midi_notes = {new_piano_roll_note(0.1f, 1, 60, 100)};  // ignored: not a MIDI clip
    track.clips.push_back(audio);
    EXPECT_EQ(starts(flatten_track_notes(track)), (std::vector<float>{0.5f, 8.0f, 9.0f}));
    EXPECT_EQ(midi_clip_loop_length(audio), std::nullopt);
    EXPECT_EQ(midi_clip_loop_length(midi_clip(4, 4, {3.0f})), std::nullopt);  // a note before the clip
}

TEST(ClipIds, NextIdFollowsTheLargest) {
    std::vector<Track> tracks(2);
    EXPECT_EQ(next_clip_id_of(tracks), 1u);
    tracks[1].clips = {midi_clip(0, 1, {}), midi_clip(0, 1, {})};
    tracks[1].clips[0].id = 41;
    tracks[1].clips[1].id = 7;
    EXPECT_EQ(next_clip_id_of(tracks), 42u);
    tracks[0].clips = {midi_clip(0, 1, {})};
    tracks[0].clips[0].id = UINT64_MAX;
    std::uint64_t next = next_clip_id_of(tracks);
    EXPECT_EQ(next, UINT64_MAX);
    EXPECT_EQ(take_clip_id(next), UINT64_MAX);
    EXPECT_EQ(next, UINT64_MAX);  // never wraps to 0
}

}  // namespace
}  // namespace velmora
