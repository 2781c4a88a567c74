// Auto slicing the arrangement for the clip launcher: grid cuts by bar and
// phrase, the smart section layout, and the commands that run either as one
// undo step and report it.

#include <gtest/gtest.h>

#include <algorithm>

#include "clip_commands_fixture.h"
#include "support/sectioned_song.h"
#include "app/performance/auto_slice_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::midi;
using testing::track_of;

class AutoSlice : public testing::ClipCommandsTest {
protected:
    // (start, length) of the track's clips in start order.
    std::vector<std::pair<float, float>> pieces(std::size_t track) const {
        std::vector<std::pair<float, float>> out;
        for (const Clip& clip : app.project.tracks.at(track).clips) {
            out.emplace_back(clip.start_beats, clip.length_beats);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The track's clip ids in start order.
    std::vector<std::uint64_t> ids_by_start(std::size_t track) const {
        std::vector<Clip> clips = app.project.tracks.at(track).clips;
        std::stable_sort(clips.begin(), clips.end(),
                         [](const Clip& a, const Clip& b) { return a.start_beats < b.start_beats; });
        std::vector<std::uint64_t> ids;
        for (const Clip& clip : clips) ids.push_back(clip.id);
        return ids;
    }

    const PerformanceClipSettings& settings_of(std::uint64_t id) const {
        return app.project.performance_clip_settings.at(id);
    }

    // Each piece follows the next; the last one follows nothing.
    void expect_chained(std::size_t track) const {
        const std::vector<std::uint64_t> ids = ids_by_start(track);
        for (std::size_t k = 0; k + 1 < ids.size(); ++k) {
            EXPECT_TRUE(settings_of(ids[k]).auto_follow) << k;
            EXPECT_EQ(settings_of(ids[k]).next_clip_id, ids[k + 1]) << k;
        }
        EXPECT_EQ(settings_of(ids.back()).next_clip_id, std::nullopt);
    }

    // One entry on each stack, nothing unsaved.
    void give_history() {
        clear_undo_history(app);
        push_undo_snapshot(app);
        push_undo_snapshot(app);
        undo(app);
        mark_clean(app);
        ASSERT_EQ(app.history.undo_stack.size(), 1u);
        ASSERT_EQ(app.history.redo_stack.size(), 1u);
    }
};

TEST_F(AutoSlice, GridCutsEveryClipOnBarsOrPhrasesAndChainsThePieces) {
    struct Case {
        AutoSliceMode mode;
        float start;
        float end;
        std::uint64_t cuts;
        std::vector<std::pair<float, float>> pieces;
    };
    const Case cases[] = {
        {AutoSliceMode::ByBar, 2, 13, 3, {{2, 2}, {4, 4}, {8, 4}, {12, 1}}},
        // 8 is not below 8.04 - 0.05.
        {AutoSliceMode::ByBar, 0, 8.04f, 1, {{0, 4}, {4, 4.04f}}},
        // The first grid line lies within the edge guard: the next one cuts.
        {AutoSliceMode::ByBar, 3.97f, 9, 1, {{3.97f, 4.03f}, {8, 1}}},
        {AutoSliceMode::ByPhrase, 0, 16, 0, {{0, 16}}},
        {AutoSliceMode::ByPhrase, 0, 40, 2, {{0, 16}, {16, 16}, {32, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pieces));
        use_tracks({track_of({midi(1, c.start, c.end - c.start, {testing::note(c.start, 0.5f)})}), Track{}});

        EXPECT_EQ(slice_clips_for_performance(app, c.mode), c.cuts);

        const std::vector<std::pair<float, float>> got = pieces(0);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_FLOAT_EQ(got[k].first, c.pieces[k].first) << k;
            EXPECT_NEAR(got[k].second, c.pieces[k].second, 1e-5f) << k;
        }
        expect_chained(0);
    }
}

TEST_F(AutoSlice, GridCutsEveryTrack) {
    use_tracks({track_of({midi(1, 0, 8)}), track_of({midi(2, 0, 4), midi(3, 4, 8)})});

    EXPECT_EQ(slice_clips_for_performance(app, AutoSliceMode::ByBar), 2u);

    EXPECT_EQ(pieces(0), (std::vector<std::pair<float, float>>{{0, 4}, {4, 4}}));
    EXPECT_EQ(pieces(1), (std::vector<std::pair<float, float>>{{0, 4}, {4, 4}, {8, 4}}));
    expect_chained(0);
    expect_chained(1);
}

TEST_F(AutoSlice, GridSlicingEndsWhereFloatsNoLongerHoldTheGrid) {
    // At beat 1e9 a bar is below float precision: the grid line after the
    // start is the start itself, and the next one never moves on.
    use_tracks({track_of({midi(1, 1e9f, 1e9f)})});

    EXPECT_EQ(slice_clips_for_performance(app, AutoSliceMode::ByBar), 0u);
    EXPECT_EQ(clip_ids(0), (std::vector<std::uint64_t>{1}));
}

TEST_F(AutoSlice, SmartSectionsCutsAtSectionStartsAndMakesLoopPads) {
    use_tracks(testing::sectioned_song());

    const SliceSummary summary = build_smart_performance(app);

    // A loop section of bars 0-7 (period 4 bars), then four changing bars.
    // The drum clip is cut where the verse starts.
    EXPECT_EQ(summary, (SliceSummary{2, 1, 4, 2}));
    EXPECT_EQ(pieces(1), (std::vector<std::pair<float, float>>{{0, 32}, {32, 16}}));
    const std::vector<std::uint64_t> drums = ids_by_start(1);
    // Loop pads keep their chain but do not follow it.
    EXPECT_EQ(settings_of(1), (PerformanceClipSettings{PerformanceTriggerMode::Loop, true, false, 2}));
    EXPECT_EQ(settings_of(drums[0]), (PerformanceClipSettings{PerformanceTriggerMode::Loop, true, false, drums[1]}));
    EXPECT_EQ(settings_of(2), (PerformanceClipSettings{PerformanceTriggerMode::OneShot, false, false, std::nullopt}));
    // The loop length found in the notes is the section's period.
    EXPECT_EQ(clip_with(1)->midi_source_beats, 16.0f);
    EXPECT_EQ(clip_with(drums[0])->midi_source_beats, 16.0f);
}

TEST_F(AutoSlice, SmartSectionsOnOneSectionCutsNothing) {
    use_tracks({track_of({midi(1, 0, 4, {testing::note(0, 1)})})});
    EXPECT_EQ(build_smart_performance(app), (SliceSummary{1, 0, 1, 0}));

    use_tracks({});
    EXPECT_EQ(build_smart_performance(app), slice_summary_default());
}

TEST_F(AutoSlice, ACommandThatChangedSomethingIsOneUndoStep) {
    struct Case {
        AutoSliceMode mode;
        const char* status;
    };
    const Case cases[] = {
        {AutoSliceMode::ByBar, "By Bar created 21 slices and linked playlist flow"},
        {AutoSliceMode::ByPhrase, "By Phrase created 3 slices and linked playlist flow"},
        {AutoSliceMode::SmartSections,
         "Smart performance layout built 2 section(s), created 1 slice(s), configured 4 clip(s), and enabled 2 loop "
         "pad(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        use_tracks(testing::sectioned_song());
        give_history();
        const std::vector<Track> before = app.project.tracks;

        auto_slice_to_performance(app, c.mode);

        EXPECT_EQ(app.status_text, c.status);
        EXPECT_EQ(app.history.undo_stack.size(), 2u);
        EXPECT_TRUE(app.history.redo_stack.empty());
        EXPECT_TRUE(app.dirty);
        undo(app);
        EXPECT_EQ(app.project.tracks, before);
    }
}

TEST_F(AutoSlice, ACommandThatChangedNothingLeavesNoTrace) {
    struct Case {
        AutoSliceMode mode;
        const char* status;
    };
    const Case cases[] = {
        {AutoSliceMode::SmartSections, "Smart Sections found no useful section changes"},
        {AutoSliceMode::ByBar, "By Bar found no useful section changes"},
        {AutoSliceMode::ByPhrase, "By Phrase found no useful section changes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Too short for a cut and starting no section.
        use_tracks({track_of({midi(1, 2, 1)})});
        give_history();
        const std::vector<Track> before = app.project.tracks;

        auto_slice_to_performance(app, c.mode);

        EXPECT_EQ(app.status_text, c.status);
        EXPECT_EQ(app.project.tracks, before);
        EXPECT_EQ(app.history.undo_stack.size(), 1u);
        EXPECT_EQ(app.history.redo_stack.size(), 1u);
        EXPECT_FALSE(app.dirty);
        EXPECT_FALSE(app.last_edit_time);
    }
    build_auto_performance(app);
    EXPECT_EQ(app.status_text, "Smart performance build found no useful section changes");
    EXPECT_EQ(app.history.redo_stack.size(), 1u);
    EXPECT_FALSE(app.dirty);
}

TEST_F(AutoSlice, SmartSectionsRefusesASongTooLongToDescribeAndChangesNothing) {
    // One clip far out in the song: a quarter of a billion bars to describe.
    use_tracks({track_of({midi(1, 0, 4), midi(2, 4, 4)}), track_of({midi(3, 1e9f, 4)})});
    give_history();
    const ProjectState before = app.project;
    const char* refused = "Song too long to find sections: 250000000 bars, at most 16384";

    auto_slice_to_performance(app, AutoSliceMode::SmartSections);
    EXPECT_EQ(app.status_text, refused);
    app.status_text.clear();
    build_auto_performance(app);
    EXPECT_EQ(app.status_text, refused);

    // Not even the follow chains were linked.
    EXPECT_EQ(app.project.tracks, before.tracks);
    EXPECT_EQ(app.project.performance_clip_settings, before.performance_clip_settings);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_EQ(app.history.redo_stack.size(), 1u);
    EXPECT_FALSE(app.dirty);

    // The grid modes need no bar texts and still run.
    auto_slice_to_performance(app, AutoSliceMode::ByBar);
    EXPECT_EQ(app.status_text, "By Bar found no useful section changes");
}

TEST_F(AutoSlice, AChainLinkedWithoutACutIsStillAChange) {
    // Nothing to cut, but the two clips were not chained yet: the saved
    // launch settings change, so the project is unsaved; there is no cut to undo.
    use_tracks({track_of({midi(1, 0, 4), midi(2, 4, 4)})});
    give_history();

    auto_slice_to_performance(app, AutoSliceMode::ByPhrase);

    EXPECT_EQ(app.status_text, "By Phrase found no useful section changes");
    EXPECT_EQ(settings_of(1).next_clip_id, 2u);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_EQ(app.history.redo_stack.size(), 1u);
}

}  // namespace
}  // namespace velmora
