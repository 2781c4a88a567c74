// Where a track index lands when a track is inserted, removed or moved, and
// the lists and routes that follow the change.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/model/track_list_change.h"

namespace velmora {
namespace {

// One change and its effect on a list of five tracks. The position in landed is the old index and
// the value is the new one.
struct RemapCase {
    std::string name;
    TrackListChange change;
    // Where indices 0..4 land; none: dropped.
    std::vector<std::optional<std::size_t>> landed;
};

// Stands for an empty optional inside the landed lists, where it marks the index of the removed
// track.
constexpr std::nullopt_t kGone = std::nullopt;

// GoogleTest finds this overload by argument type and prints the case name on failure, instead of
// the raw bytes of the struct.
void PrintTo(const RemapCase& c, std::ostream* os) { *os << c.name; }

class RemapTrackIndex : public ::testing::TestWithParam<RemapCase> {};

TEST_P(RemapTrackIndex, EachIndexLandsOnItsTrack) {
    const RemapCase& c = GetParam();
    for (std::size_t index = 0; index < c.landed.size(); ++index) {
        EXPECT_EQ(remap_track_index(index, c.change), c.landed[index]) << "index " << index;
    }
}

// The target of a move is the index the track has afterwards. In moved(0, 2), track 0 lands on 2,
// tracks 1 and 2 close the gap by stepping down to 0 and 1, and 3 and 4 are outside the range and
// stay. Inserting at 5, the end of the list, shifts nothing. The names become test names, so they
// must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, RemapTrackIndex,
    ::testing::Values(
        RemapCase{"MoveDownTwo", TrackListChange::moved(0, 2), {2, 0, 1, 3, 4}},
        RemapCase{"MoveUpTwo", TrackListChange::moved(3, 1), {0, 2, 3, 1, 4}},
        RemapCase{"MoveToLast", TrackListChange::moved(1, 4), {0, 4, 1, 2, 3}},
        RemapCase{"MoveOntoItself", TrackListChange::moved(2, 2), {0, 1, 2, 3, 4}},
        RemapCase{"InsertInTheMiddle", TrackListChange::inserted(2), {0, 1, 3, 4, 5}},
        RemapCase{"InsertFirst", TrackListChange::inserted(0), {1, 2, 3, 4, 5}},
        RemapCase{"AppendAfterFive", TrackListChange::inserted(5), {0, 1, 2, 3, 4}},
        RemapCase{"RemoveFirst", TrackListChange::removed(0), {kGone, 0, 1, 2, 3}},
        RemapCase{"RemoveMiddle", TrackListChange::removed(2), {0, 1, kGone, 2, 3}},
        RemapCase{"RemoveLast", TrackListChange::removed(4), {0, 1, 2, 3, kGone}}),
    [](const ::testing::TestParamInfo<RemapCase>& info) { return info.param.name; });

// Only the track part of a target is remapped: effect(3, 2) follows its track to 0 and keeps slot
// 2. A target on the removed track becomes empty, and an empty index stays empty. In the set, 1 is
// dropped and 3 becomes 2.
TEST(RemapTrackIndex, EditorTargetsKeepTheirKindAndSlot) {
    EXPECT_EQ(remap_track_index(PluginEditorTarget::effect(3, 2), TrackListChange::moved(3, 0)),
              PluginEditorTarget::effect(0, 2));
    EXPECT_EQ(remap_track_index(PluginEditorTarget::instrument(1), TrackListChange::inserted(0)),
              PluginEditorTarget::instrument(2));
    EXPECT_EQ(remap_track_index(PluginEditorTarget::effect(1, 0), TrackListChange::removed(1)), std::nullopt);
    EXPECT_EQ(remap_track_index(std::optional<std::size_t>(), TrackListChange::inserted(0)), std::nullopt);
    EXPECT_EQ(remap_track_indices({0, 1, 3}, TrackListChange::removed(1)), (std::set<std::size_t>{0, 2}));
}

// Fields not set here keep their defaults on both sides of a comparison, so the tests differ only
// in the two ends and the effect slot.
NodeRouteLink route(std::uint64_t from, std::uint64_t to, std::optional<std::uint64_t> fx = std::nullopt) {
    NodeRouteLink link;
    link.from_track = from;
    link.to_track = to;
    link.to_fx = fx;
    return link;
}

TEST(RemapEffectSlot, OnlyTheChangedTracksEffectEditorsMove) {
    struct Case {
        PluginEditorTarget target;
        TrackListChange slot_change;  // on track 1
        std::optional<PluginEditorTarget> expected;
    };
    // Slots move by the same rule as tracks: inserting at 0 pushes slot 2 to 3, while inserting at
    // 3 is behind it and changes nothing. Removing the slot itself leaves no target.
    const std::vector<Case> cases{
        {PluginEditorTarget::effect(1, 2), TrackListChange::inserted(0), PluginEditorTarget::effect(1, 3)},
        {PluginEditorTarget::effect(1, 2), TrackListChange::inserted(3), PluginEditorTarget::effect(1, 2)},
        {PluginEditorTarget::effect(1, 2), TrackListChange::removed(0), PluginEditorTarget::effect(1, 1)},
        {PluginEditorTarget::effect(1, 2), TrackListChange::removed(2), std::nullopt},
        {PluginEditorTarget::effect(1, 0), TrackListChange::moved(0, 2), PluginEditorTarget::effect(1, 2)},
        {PluginEditorTarget::effect(1, 1), TrackListChange::moved(0, 2), PluginEditorTarget::effect(1, 0)},
        // Another track's effect and any instrument stay where they are.
        {PluginEditorTarget::effect(0, 2), TrackListChange::removed(2), PluginEditorTarget::effect(0, 2)},
        {PluginEditorTarget::instrument(1), TrackListChange::removed(0), PluginEditorTarget::instrument(1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remap_effect_slot(c.target, 1, c.slot_change), c.expected) << to_string(c.target);
    }
}

TEST(RemapNodeRoutes, RoutesFollowTheirTracksAndARemovedTracksGo) {
    const std::vector<NodeRouteLink> routes = {route(0, 1), route(2, 3, 1), route(3, 0)};

    // The move sends 0 to 3 and shifts 1, 2 and 3 down by one, so the route from 0 to 1 becomes 3
    // to 0. The effect slot 1 on the second route is not a track index and stays 1.
    EXPECT_EQ(remap_node_routes(routes, TrackListChange::moved(0, 3)),
              (std::vector<NodeRouteLink>{route(3, 0), route(1, 2, 1), route(2, 3)}));
    // A route goes if either end was the removed track: the first starts at 0 and the last ends
    // there. The one left is renumbered from 2 and 3 to 1 and 2.
    EXPECT_EQ(remap_node_routes(routes, TrackListChange::removed(0)), (std::vector<NodeRouteLink>{route(1, 2, 1)}));
    EXPECT_EQ(remap_node_routes(routes, TrackListChange::inserted(1)),
              (std::vector<NodeRouteLink>{route(0, 2), route(3, 4, 1), route(4, 0)}));
}

TEST(ApplyTrackListChange, ListsKeepOneOrder) {
    std::vector<std::string> items = {"a", "b", "c", "d"};
    // Agrees with remap_track_index: "a" ends at index 2 of the finished list, and "b" and "c"
    // each step down by one.
    apply_track_list_change(items, TrackListChange::moved(0, 2));
    EXPECT_EQ(items, (std::vector<std::string>{"b", "c", "a", "d"}));
    apply_track_list_change(items, TrackListChange::inserted(1), std::optional<std::string>("x"));
    EXPECT_EQ(items, (std::vector<std::string>{"b", "x", "c", "a", "d"}));
    // A removal hands the removed item back to the caller.
    EXPECT_EQ(apply_track_list_change(items, TrackListChange::removed(3)), "a");
    EXPECT_EQ(items, (std::vector<std::string>{"b", "x", "c", "d"}));

    // A list shorter than the change says (handles out of step) is never
    // read past its end: a move past the end appends, a removal past it
    // removes nothing.
    std::vector<std::string> short_list = {"a", "b"};
    // Once "a" is taken out, one item remains and index 3 does not exist, so "a" goes to the end.
    apply_track_list_change(short_list, TrackListChange::moved(0, 3));
    EXPECT_EQ(short_list, (std::vector<std::string>{"b", "a"}));
    // Index 2 equals the size, the first position that holds no item. The result is empty and the
    // list is unchanged.
    EXPECT_EQ(apply_track_list_change(short_list, TrackListChange::removed(2)), std::nullopt);
    apply_track_list_change(short_list, TrackListChange::inserted(5), std::optional<std::string>("z"));
    EXPECT_EQ(short_list, (std::vector<std::string>{"b", "a", "z"}));
}

TEST(ApplyTrackListChange, ClipsOfEveryTrackNameTheirTrack) {
    ProjectState project;
    // Clip i + 1 starts on track i, so ids and track indices differ and cannot be mistaken for
    // each other in the checks below.
    for (std::uint64_t i = 0; i < 3; ++i) {
        Track track;
        track.clips = {new_midi_clip(i + 1, i, 0.0f, 4.0f, "clip", {})};
        project.tracks.push_back(track);
    }
    project.node_routes = {route(2, 0)};

    Track inserted;
    // The clip claims track 7, which does not match where it is inserted. The change must
    // overwrite that with 1.
    inserted.clips = {new_midi_clip(9, 7, 0.0f, 4.0f, "new", {})};
    apply_track_list_change(project, TrackListChange::inserted(1), inserted);

    ASSERT_EQ(project.tracks.size(), 4u);
    EXPECT_EQ(project.tracks[1].clips[0].id, 9u);
    // Each clip stores the index of its own track, so every track behind the insertion needs its
    // clips renumbered too: those of old tracks 1 and 2 must now say 2 and 3.
    for (std::size_t t = 0; t < project.tracks.size(); ++t) EXPECT_EQ(project.tracks[t].clips[0].track, t);
    // The same call also updates the routes: the source moved from 2 to 3, while track 0 lies
    // before the insertion.
    EXPECT_EQ(project.node_routes, (std::vector<NodeRouteLink>{route(3, 0)}));
}

}  // namespace
}  // namespace velmora
