// Writing, merging and reading automation points, and how a new lane is named.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mix/automation_eval.h"
#include "app/model/automation_points.h"
#include "app/shell/daw_app.h"
#include "support/sandboxed_app.h"
#include "support/effect_slots.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/automation_write_commands.h"

namespace velmora {
namespace {

using Points = std::vector<AutomationPoint>;

// Between two points the value runs in a straight line: halfway from 0.2 at beat 1 to 0.6 at beat
// 3 gives 0.4. Outside the points the nearest end value holds.
TEST(AutomationValueAt, ReadsALane) {
    const Points two{{1, 0.2f}, {3, 0.6f}};
    const Points same_beat{{2, 0}, {2, 1}, {3, 1}};
    const Points close{{2, 0}, {2.00005f, 1}};
    struct Case {
        const char* name;
        const Points& points;
        float beat;
        float expected;
    };
    // In the last case the points are 0.00005 apart and the beat lies 0.00003 past the first.
    // Divided by the minimum span of 0.0001 that gives 0.3; the true span would give 0.6.
    const Case cases[] = {
        {"before the first point", two, 0, 0.2f},
        {"between two points", two, 2, 0.4f},
        {"on a point", two, 3, 0.6f},
        {"after the last point", two, 5, 0.6f},
        {"on two points at one beat: the first", same_beat, 2, 0},
        {"just after them: from the last", same_beat, 2.5f, 1},
        {"a span below 0.0001 beat counts as 0.0001", close, 2.00003f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<float> value = automation_value_at(c.points, c.beat);
        ASSERT_TRUE(value.has_value());
        EXPECT_NEAR(*value, c.expected, 1e-3f);
    }
    // An empty lane has no value at all, so the caller gets nothing instead of a made-up 0.
    EXPECT_EQ(automation_value_at(Points{}, 1.0f), std::nullopt);
}

// The distance is measured from the previous point, not from the start of the run. In the first
// case 1.0 and 1.03 are 0.03 apart, yet all three points collapse, because each neighbour is only
// 0.015 away.
TEST(NormalizeAutomationPoints, SortsAndCollapsesRunsIntoTheirLastPoint) {
    struct Case {
        const char* name;
        Points points;
        float tolerance;
        Points expected;
    };
    // The order of equal beats matters because the last one wins: 0.3 and 0.4 both sit at beat 3,
    // and a sort that swapped them would keep the wrong value.
    const Case cases[] = {
        {"a run each within the tolerance of its predecessor", {{1.0f, 0.1f}, {1.015f, 0.2f}, {1.03f, 0.3f}}, 0.02f,
         {{1.03f, 0.3f}}},
        {"sorted first, equal beats keep their order", {{3, 0.3f}, {1, 0.1f}, {3, 0.4f}, {2, 0.2f}}, 0.02f,
         {{1, 0.1f}, {2, 0.2f}, {3, 0.4f}}},
        {"points further apart stay", {{1, 0.1f}, {1.5f, 0.2f}}, 0.02f, {{1, 0.1f}, {1.5f, 0.2f}}},
        {"tolerance 0 merges only equal beats", {{1, 0.1f}, {1, 0.2f}, {1.001f, 0.3f}}, 0.0f,
         {{1, 0.2f}, {1.001f, 0.3f}}},
        {"empty stays empty", {}, 0.02f, {}},
    };
    // Each case is copied because normalizing changes the points in place and the table is
    // constant.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        normalize_automation_points(c.points, c.tolerance);
        EXPECT_EQ(c.points, c.expected);
    }
}

Track named_track() {
    Track track;
    track.instrument_params = {
        {"Gain", 4, std::nullopt}, {"Cutoff", 17, std::nullopt}, {std::nullopt, 23, std::nullopt}};  // 23 has no name
    // The file names feed the lane names: the folder and the extension are dropped and an
    // underscore becomes a space, so Warm_Delay.vst3 reads as Warm Delay.
    track.effects = {testing::effect_slot("/usr/lib/vst3/Warm_Delay.vst3",
                                          {{"Time", 10, std::nullopt}, {"Feedback", 11, std::nullopt}}),
                     testing::effect_slot("/usr/lib/clap/Crusher.clap")};
    // A file's per-effect lists may go on past the last effect.
    track.extra_effect_entries = {testing::effect_slot("", {{"Mix", 30, std::nullopt}})};
    return track;
}

TEST(AutomationLaneName, NamesTheParameterAndItsPlugin) {
    const Track track = named_track();
    struct Case {
        AutomationTarget target;
        std::uint32_t param_id;
        const char* expected;
    };
    // Slots count from 0 but are shown from 1, so slot 2 without a path becomes FX 3. An
    // instrument parameter stands alone, while an effect's is prefixed with its plugin.
    const Case cases[] = {
        {AutomationTarget::instrument(), 17, "Cutoff"},
        {AutomationTarget::instrument(), 99, "Param 99"},  // not in the id list
        {AutomationTarget::instrument(), 23, "Param 23"},  // an id without a name
        {AutomationTarget::effect(0), 11, "Warm Delay: Feedback"},
        {AutomationTarget::effect(0), 12, "Warm Delay: Param 12"},
        {AutomationTarget::effect(1), 10, "Crusher: Param 10"},  // a slot without stored names
        {AutomationTarget::effect(2), 5, "FX 3: Param 5"},       // a slot without a path
        {AutomationTarget::effect(2), 30, "FX 3: Mix"},          // named by the entries past the chain
        {AutomationTarget::effect(3), 30, "FX 4: Param 30"},
    };
    for (const Case& c : cases) EXPECT_EQ(automation_lane_name(track, c.target, c.param_id), c.expected);
}

TEST(WriteTrackAutomationPoint, ReplacesAPointWithin0_02BeatOrAppends) {
    struct Case {
        const char* name;
        float existing;
        float beat;
        Points expected;
    };
    const Case cases[] = {
        {"0.01 away: moved to the new beat", 1.0f, 1.01f, {{1.01f, 0.9f}}},
        {"exactly 0.02 away counts as within", 0.0f, 0.02f, {{0.02f, 0.9f}}},
        {"1.01 and 1.03 lie within 0.02 as floats", 1.01f, 1.03f, {{1.03f, 0.9f}}},
        {"0.03 away: appended", 1.0f, 1.03f, {{1.0f, 0.5f}, {1.03f, 0.9f}}},
        {"before it: appended and sorted", 1.0f, 0.5f, {{0.5f, 0.9f}, {1.0f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track track;
        // The first write also creates the lane, so the second one finds exactly one point to
        // replace or to sit beside.
        write_track_automation_point(track, AutomationTarget::instrument(), 4, c.existing, 0.5f);
        write_track_automation_point(track, AutomationTarget::instrument(), 4, c.beat, 0.9f);
        ASSERT_EQ(track.automation_lanes.size(), 1u);
        // A replaced point takes both the new beat and the new value; nothing of the old point
        // remains.
        EXPECT_EQ(track.automation_lanes[0].points, c.expected);
    }
}

TEST(WriteTrackAutomationPoint, OnlyTheFirstNearPointIsReplacedThenTheLaneIsMerged) {
    // Points written elsewhere (recording) may lie closer than the tolerance.
    Track track;
    track.automation_lanes.push_back({"Gain", 4, AutomationTarget::instrument(), {{1.0f, 0.1f}, {1.03f, 0.2f}}});

    // The new beat is 0.015 away from both points, so their order in the lane decides which one is
    // replaced.
    write_track_automation_point(track, AutomationTarget::instrument(), 4, 1.015f, 0.7f);

    // 1.0 becomes (1.015, 0.7); 1.03 lies within 0.02 of it and survives the merge.
    EXPECT_EQ(track.automation_lanes[0].points, (Points{{1.03f, 0.2f}}));
}

TEST(WriteTrackAutomationPoint, OneLanePerTargetAndParameter) {
    Track track = named_track();
    // The stored name differs from the one that would be generated, Warm Delay: Feedback. It has
    // to survive, since lanes are matched by target and parameter id and not by name.
    track.automation_lanes.push_back({"Old name", 11, AutomationTarget::effect(0), {{8, 0.1f}}});

    write_track_automation_point(track, AutomationTarget::effect(0), 11, 2, 0.25f);  // the existing lane
    write_track_automation_point(track, AutomationTarget::effect(1), 11, 2, 0.5f);   // another slot
    write_track_automation_point(track, AutomationTarget::instrument(), 11, 2, 0.75f);
    // The second write to this slot has to join the lane made two lines earlier, which is why four
    // writes leave three lanes.
    write_track_automation_point(track, AutomationTarget::effect(1), 11, 3, 1.5f);  // stored unclamped

    ASSERT_EQ(track.automation_lanes.size(), 3u);
    // The new point at beat 2 is sorted in ahead of the one at beat 8.
    EXPECT_EQ(track.automation_lanes[0],
              (AutomationLane{"Old name", 11, AutomationTarget::effect(0), {{2, 0.25f}, {8, 0.1f}}}));
    EXPECT_EQ(track.automation_lanes[1],
              (AutomationLane{"Crusher: Param 11", 11, AutomationTarget::effect(1), {{2, 0.5f}, {3, 1.5f}}}));
    // Id 11 has a name only in the first effect's list. The instrument's list lacks it, so the
    // lane falls back to the number.
    EXPECT_EQ(track.automation_lanes[2],
              (AutomationLane{"Param 11", 11, AutomationTarget::instrument(), {{2, 0.75f}}}));
}

using WriteAutomationPoint = testing::SandboxedApp;

TEST_F(WriteAutomationPoint, CopiesTheTracksLanesToItsEngineHandleAndMarksTheProjectChanged) {
    // The flag is cleared first, so that it can only have been set by the write itself.
    mark_clean(app);
    write_automation_point(app, 2, AutomationTarget::instrument(), 1, 4.0f, 0.3f);
    EXPECT_TRUE(app.dirty);

    ASSERT_EQ(app.project.tracks[2].automation_lanes.size(), 1u);
    // The handle holds a pointer to a snapshot, hence the double dereference; the lanes are
    // compared by content.
    EXPECT_EQ(**app.track_runtimes[2].state->automation_lanes.lock(), app.project.tracks[2].automation_lanes);
    // The neighbouring track's handle must stay empty, since only the written track is published.
    EXPECT_TRUE((*app.track_runtimes[1].state->automation_lanes.lock())->empty());
}

TEST_F(WriteAutomationPoint, ATrackWithoutAnEngineHandleIsWrittenAlone) {
    // The track is added to the project alone, without a runtime, and takes index 6. The write has
    // to reach the project without touching the runtime list at that index.
    app.project.tracks.push_back(Track{});
    write_automation_point(app, 6, AutomationTarget::instrument(), 1, 4.0f, 0.3f);
    EXPECT_EQ(app.project.tracks[6].automation_lanes.size(), 1u);

    // Index 7 is one past the last track. The write must do nothing, and it must not mark the
    // project as changed either.
    const std::vector<Track> before = app.project.tracks;
    mark_clean(app);
    write_automation_point(app, 7, AutomationTarget::instrument(), 1, 4.0f, 0.3f);  // no such track
    EXPECT_EQ(app.project.tracks, before);
    EXPECT_FALSE(app.dirty);
}

}  // namespace
}  // namespace velmora
