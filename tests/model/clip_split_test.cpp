// Cutting a clip in two: where a cut is refused, what each part keeps, how
// notes divide, and a looping clip's repeats carried into both parts.

#include "app/model/clip_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/model/note_flattening.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::spans;
using Spans = std::vector<std::pair<float, float>>;

TEST(SplitClipParts, CutsOnlyInsideTheEdgeGuard) {
    struct Case {
        const char* what;
        float start, length, beat;
        bool cuts;
        // The refused cases fill these with zeros that the loop never reads.
        float left_length, right_start, right_length;
    };
    // Ordered comparisons with NaN are false, so a guard that only asks whether the beat is too
    // close to an edge would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The guard lies between 0.04 and 0.06 beats: in a clip from 4 to 8, a cut at 4.06 is made
    // while 4.04 and 7.96 are refused. The clip from -2 to 4 is measured from beat 0, so a cut at
    // 1 leaves 1 beat on the left, not 3, and 4 - 1 = 3 on the right.
    const Case cases[] = {
        {"middle", 4, 4, 6, true, 2, 6, 2},
        {"just past the start guard", 4, 4, 4.06f, true, 0.06f, 4.06f, 3.94f},
        {"within the guard of the start", 4, 4, 4.04f, false, 0, 0, 0},
        {"within the guard of the end", 4, 4, 7.96f, false, 0, 0, 0},
        {"before the clip", 4, 4, 1, false, 0, 0, 0},
        {"after the clip", 4, 4, 12, false, 0, 0, 0},
        {"not a number", 4, 4, nan, false, 0, 0, 0},
        {"clip before beat 0 is cut from 0", -2, 6, 1, true, 1, 1, 3},
        {"clip of no length", 4, 0, 4.0005f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = split_clip_parts(midi(1, c.start, c.length), c.beat, 9);
        ASSERT_EQ(parts.has_value(), c.cuts);
        if (!parts) continue;
        EXPECT_EQ(parts->first.id, 1u);
        EXPECT_EQ(parts->first.start_beats, c.start);
        // A difference such as 4.06 - 4 is not exact in 32-bit floats, so the lengths are compared
        // with a small tolerance.
        EXPECT_NEAR(parts->first.length_beats, c.left_length, 1e-5);
        EXPECT_EQ(parts->second.id, 9u);
        EXPECT_NEAR(parts->second.start_beats, c.right_start, 1e-5);
        EXPECT_NEAR(parts->second.length_beats, c.right_length, 1e-5);
    }
}

TEST(SplitClipParts, BothPartsKeepTheClipsFieldsAndTheRightPartContinuesTheAudio) {
    Clip clip = testing::audio(1, 4, 4);
    clip.audio_offset_beats = 1;
    clip.link_id = 5;
    clip.audio_gain = 0.5f;
    clip.audio_key = 3;

    const auto parts = split_clip_parts(clip, 6, 2);

    ASSERT_TRUE(parts);
    const auto& [left, right] = *parts;
    EXPECT_EQ(left.audio_offset_beats, 1.0f);
    // The cut lies 6 - 4 = 2 beats into the clip, so the right part starts 2 beats later in the
    // audio: 1 + 2 = 3. With the old offset it would replay the beginning.
    EXPECT_EQ(right.audio_offset_beats, 3.0f);
    for (const Clip* part : {&left, &right}) {
        EXPECT_EQ(part->link_id, std::optional<std::uint64_t>(5));
        EXPECT_EQ(part->audio_gain, 0.5f);
        EXPECT_EQ(part->audio_key, std::optional<std::uint8_t>(3));
        EXPECT_EQ(part->audio_path, clip.audio_path);
    }
}

TEST(SplitClipParts, NotesAcrossTheCutBecomeTwoAndSlivers) {
    struct Case {
        const char* what;
        PianoRollNote note;
        Spans left, right;
    };
    // The clip runs from 4 to 8 and is cut at 6. A note from 5 to 7 becomes 5 to 6 and 6 to 7. A
    // note from 5.995 to 6.005 would leave two pieces of 0.005 beats, and both are dropped. Notes
    // that reach outside are trimmed to the clip: 3 to 5 becomes 4 to 5, and 7 to 10 becomes 7 to
    // 8.
    const Case cases[] = {
        {"across the cut", note(5, 2), {{5, 1}}, {{6, 1}}},
        {"pieces too short on both sides", note(5.995f, 0.01f), {}, {}},
        {"only left", note(4.5f, 1), {{4.5f, 1}}, {}},
        {"only right", note(6.5f, 1), {}, {{6.5f, 1}}},
        {"from before the clip", note(3, 2), {{4, 1}}, {}},
        {"past the clip's end", note(7, 3), {}, {{7, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = split_clip_parts(midi(1, 4, 4, {c.note}), 6, 2);
        ASSERT_TRUE(parts);
        const Spans left = spans(parts->first.midi_notes);
        const Spans right = spans(parts->second.midi_notes);
        ASSERT_EQ(left.size(), c.left.size());
        ASSERT_EQ(right.size(), c.right.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            EXPECT_FLOAT_EQ(left[i].first, c.left[i].first);
            EXPECT_FLOAT_EQ(left[i].second, c.left[i].second);
        }
        for (std::size_t i = 0; i < right.size(); ++i) {
            EXPECT_FLOAT_EQ(right[i].first, c.right[i].first);
            EXPECT_FLOAT_EQ(right[i].second, c.right[i].second);
        }
        EXPECT_EQ(parts->first.midi_source_beats, std::optional<float>(2.0f));
        EXPECT_EQ(parts->second.midi_source_beats, std::optional<float>(2.0f));
    }
}

TEST(SplitClipParts, AShortPartStillLoopsAtLeastAQuarterBeat) {
    const auto parts = split_clip_parts(midi(1, 0, 4), 0.1f, 2);
    // The left part is only 0.1 beats long, so its source length is raised to the minimum instead
    // of matching the part.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first.midi_source_beats, std::optional<float>(kMinMidiSourceBeats));
}

// The clip repeats a 2-beat pattern over 8 beats. Keeping only the stored
// notes would leave the right part silent and the left part playing one
// period.
TEST(SplitClipParts, ALoopingClipsPartsPlayEveryRepeatItPlayed) {
    Clip looping = midi(1, 0, 8, {note(0, 1, 60), note(1, 0.5f, 64)});
    looping.midi_source_beats = 2;
    Track before = testing::track_of({looping});

    // The cut at 5 falls inside the third repeat, which spans 4 to 6. The note at 4 goes left and
    // the one at 5 goes right, so the right part begins in the middle of a period.
    const auto parts = split_clip_parts(looping, 5, 2);

    ASSERT_TRUE(parts);
    EXPECT_EQ(spans(parts->first.midi_notes), (Spans{{0, 1}, {1, 0.5f}, {2, 1}, {3, 0.5f}, {4, 1}}));
    EXPECT_EQ(spans(parts->second.midi_notes), (Spans{{5, 0.5f}, {6, 1}, {7, 0.5f}}));
    Track after = testing::track_of({parts->first, parts->second});
    // The two parts together must flatten to the same notes as the uncut clip, so neither may drop
    // a repeat or play one twice.
    EXPECT_EQ(flatten_track_notes(after), flatten_track_notes(before));
}

// Clip 20, on the track that is not split, has the largest id. A new id taken only from a split
// track with clips 7 and 8 would be 9 instead of 21.
ProjectState project_with(std::vector<Clip> clips) {
    ProjectState project;
    project.tracks = {testing::track_of({midi(20, 0, 1, {}, "Other")}, 0), testing::track_of(std::move(clips), 1)};
    return project;
}

TEST(SplitClipIn, TheRightPartFollowsWithANewIdAUniqueNameAndTheLaunchSettings) {
    ProjectState project = project_with({midi(7, 0, 8, {}, "Verse"), midi(8, 8, 4, {}, "Verse 2")});
    project.performance_clip_settings[7] = PerformanceClipSettings{PerformanceTriggerMode::Toggle, true, true, 8};

    const std::optional<std::uint64_t> right = split_clip_in(project, 7, 4);

    ASSERT_EQ(right, std::optional<std::uint64_t>(21));
    const std::vector<Clip>& clips = project.tracks[1].clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].id, 7u);
    EXPECT_EQ(clips[0].name, "Verse");
    EXPECT_EQ(clips[1].id, 21u);
    // "Verse 2" already belongs to clip 8, so the right part gets the next free number. It is also
    // inserted straight after the left part, not at the end of the track.
    EXPECT_EQ(clips[1].name, "Verse 3");
    EXPECT_EQ(clips[1].track, 1u);
    EXPECT_EQ(clips[2].id, 8u);
    EXPECT_EQ(project.performance_clip_settings.at(21), project.performance_clip_settings.at(7));
}

TEST(SplitClipIn, NoSuchClipOrNoRoomChangesNothing) {
    const ProjectState original = project_with({midi(7, 0, 8, {}, "Verse")});
    // Clip 99 does not exist, and 7.99 is only 0.01 beats from the end at 8, inside the guard.
    for (const auto& [id, beat] : {std::pair<std::uint64_t, float>{99, 4}, {7, 7.99f}}) {
        ProjectState project = original;
        EXPECT_FALSE(split_clip_in(project, id, beat));
        EXPECT_EQ(project, original);
    }
}

}  // namespace
}  // namespace velmora
