// Which selected clips may merge, and the MIDI clip a merge makes.

#include "app/model/clip_merge.h"

#include <gtest/gtest.h>

#include "app/model/note_flattening.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::note;
using testing::spans;
using Spans = std::vector<std::pair<float, float>>;

// Clip 1 is stored before clip 2 but starts after it, at 4.03 against 0, so a group left in stored
// order would be wrong. The audio clip and the clip on the other track serve the refused cases.
std::vector<Track> tracks_for_merge() {
    return {testing::track_of({midi(1, 4.03f, 4, {}, "Chorus"), midi(2, 0, 4, {}, "Verse"), audio(3, 0, 2)}, 0),
            testing::track_of({midi(4, 8, 4)}, 1)};
}

TEST(CollectMergeGroup, NeedsTwoOrMoreFoundClipsOfOneKindOnOneTrack) {
    struct Case {
        const char* what;
        std::set<std::uint64_t> ids;
        bool groups;
    };
    // One id that is found nowhere refuses the whole group, even with two matching clips beside
    // it.
    const Case cases[] = {
        {"one clip", {1}, false},
        {"an id found nowhere", {1, 2, 99}, false},
        {"two tracks", {1, 2, 4}, false},
        {"MIDI with audio", {1, 3}, false},
        {"two MIDI clips of one track", {1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(collect_merge_group(tracks_for_merge(), c.ids).has_value(), c.groups);
    }
    const auto group = collect_merge_group(tracks_for_merge(), {1, 2});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->track, 0u);
    EXPECT_TRUE(group->is_midi);
    ASSERT_EQ(group->clips.size(), 2u);
    EXPECT_EQ(group->clips[0].id, 2u);  // sorted by start
    EXPECT_EQ(group->clips[1].id, 1u);
}

TEST(MidiClipsAdjoin, AllowsSmallGapsAndOverlaps) {
    struct Case {
        const char* what;
        float second_start;
        bool adjoin;
    };
    // The first clip ends at beat 4, so a start of 4.03 leaves a gap of 0.03, which passes, and
    // 4.1 leaves 0.1, which does not. An overlap of a whole beat passes too.
    const Case cases[] = {{"gap 0.03", 4.03f, true}, {"gap 0.1", 4.1f, false}, {"overlap", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeGroup group{0, true, {midi(1, 0, 4), midi(2, c.second_start, 4)}};
        EXPECT_EQ(midi_clips_adjoin(group), c.adjoin);
    }
}

TEST(MergedMidiClip, JoinsTheNotesUnderTheFirstClipsNameAndFields) {
    Clip verse = midi(2, 0, 4, {note(1, 1)}, "Verse");
    verse.link_id = 5;
    // Runs from 3 to 9 and overlaps the first clip. Its notes are stored out of order, and one
    // starts at 0.5, before the clip itself.
    const Clip chorus = midi(1, 3, 6, {note(3.5f, 1), note(0.5f, 1)}, "Chorus");
    const MergeGroup group{1, true, {verse, chorus}};

    const Clip merged = merged_midi_clip(group, 30);

    EXPECT_EQ(merged.id, 30u);
    EXPECT_EQ(merged.track, 1u);
    EXPECT_EQ(merged.name, "Verse");
    EXPECT_EQ(merged.link_id, std::optional<std::uint64_t>(5));
    EXPECT_EQ(merged.start_beats, 0.0f);
    // From the earliest start, 0, to the latest end, 3 + 6 = 9. Adding the two lengths would give
    // 10.
    EXPECT_EQ(merged.length_beats, 9.0f);
    // The source length equals the clip length, so the joined notes do not repeat inside the
    // merged clip.
    EXPECT_EQ(merged.midi_source_beats, std::optional<float>(9.0f));
    EXPECT_EQ(spans(merged.midi_notes), (Spans{{0.5f, 1}, {1, 1}, {3.5f, 1}}));
}

TEST(MergedMidiClip, ABlankNameBecomesMerged) {
    const MergeGroup group{0, true, {midi(1, 0, 1, {}, " \t"), midi(2, 1, 1, {}, "B")}};
    EXPECT_EQ(merged_midi_clip(group, 3).name, "Merged");
}

// Keeping only the stored notes would silence every repeat after the first.
TEST(MergedMidiClip, ALoopingClipsRepeatsAreKept) {
    Clip looping = midi(1, 0, 4, {note(0, 0.5f)});
    // A 1-beat source in a 4-beat clip plays its one stored note four times, at 0, 1, 2 and 3. The
    // merge has to write these out as separate notes, because the merged clip has a single source
    // length for both clips.
    looping.midi_source_beats = 1;
    const Clip next = midi(2, 4, 2, {note(4, 1)});
    const Track before = testing::track_of({looping, next});

    const Clip merged = merged_midi_clip(MergeGroup{0, true, {looping, next}}, 3);

    EXPECT_EQ(spans(merged.midi_notes), (Spans{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 1}}));
    EXPECT_EQ(flatten_track_notes(testing::track_of({merged})), flatten_track_notes(before));
}

TEST(ReplaceWithMergedClip, TakesTheGroupOutAndAppendsTheMergedClip) {
    std::vector<Track> tracks = tracks_for_merge();
    const auto group = collect_merge_group(tracks, {1, 2});
    ASSERT_TRUE(group);
    // No clip in these tracks has id 9. Clip 3 is outside the group and ends up ahead of the
    // appended clip.
    replace_with_merged_clip(tracks, *group, merged_midi_clip(*group, 9));
    ASSERT_EQ(tracks[0].clips.size(), 2u);
    EXPECT_EQ(tracks[0].clips[0].id, 3u);
    EXPECT_EQ(tracks[0].clips[1].id, 9u);
    EXPECT_EQ(tracks[1].clips.size(), 1u);
}

}  // namespace
}  // namespace velmora
