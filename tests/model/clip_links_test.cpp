// Link ids shared by copies, breaking a link, and unique clip names.

#include "app/model/clip_links.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::midi;

std::vector<Track> one_track(std::vector<Clip> clips) { return {testing::track_of(std::move(clips))}; }

TEST(UniqueClipName, TakesTheFirstFreeNumber) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // clips 1, 2, ... of track 0
        std::string base;
        // Ids start at 1 here, so 0 ignores no clip.
        std::uint64_t ignored;
        std::size_t track;
        std::string expected;
    };
    // Numbering starts at 2. With "Bass 2" and "Bass 3" taken, the search goes on to 4. A blank
    // base falls back to "Clip", and a track index past the end counts as a track without names.
    const Case cases[] = {
        {"blank base", {}, "  ", 0, 0, "Clip 2"},
        {"taken numbers are skipped", {"Bass 2", "Bass 3"}, "Bass", 0, 0, "Bass 4"},
        {"the base is trimmed", {}, " Bass\t", 0, 0, "Bass 2"},
        {"the ignored clip's own name is free", {"Bass 2"}, "Bass", 1, 0, "Bass 2"},
        {"case matters", {"bass 2"}, "Bass", 0, 0, "Bass 2"},
        {"no such track", {"Bass 2"}, "Bass", 0, 5, "Bass 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Clip> clips;
        for (std::size_t i = 0; i < c.names.size(); ++i) clips.push_back(midi(i + 1, 0, 1, {}, c.names[i]));
        EXPECT_EQ(unique_clip_name_in(one_track(clips), c.track, c.base, c.ignored), c.expected);
    }
}

TEST(NextLinkId, IsOneAboveTheLargestAndNeverWraps) {
    std::vector<Track> tracks = {testing::track_of({midi(1, 0, 1), midi(2, 0, 1)}), testing::track_of({midi(3, 0, 1)})};
    EXPECT_EQ(next_link_id_of(tracks), 1u);
    // The two links sit on different tracks, so the maximum has to be taken over all of them: 9
    // gives 10.
    tracks[0].clips[1].link_id = 4;
    tracks[1].clips[0].link_id = 9;
    EXPECT_EQ(next_link_id_of(tracks), 10u);
    // Adding one to the largest 64-bit value would wrap to 0, so the result stays at the maximum.
    tracks[1].clips[0].link_id = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(next_link_id_of(tracks), std::numeric_limits<std::uint64_t>::max());
}

TEST(LinkIdForCopy, KeepsAnExistingLinkOrStoresANewOne) {
    std::vector<Track> tracks = one_track({midi(1, 0, 1), midi(2, 0, 1)});
    tracks[0].clips[1].link_id = 6;

    EXPECT_EQ(link_id_for_copy_in(tracks, 0, 2), 6u);
    // Clip 1 has no link yet, so it gets one above the largest, 6 + 1 = 7. The id must also be
    // stored on the clip itself, or the copy would carry a link that its source lacks.
    EXPECT_EQ(link_id_for_copy_in(tracks, 0, 1), 7u);
    EXPECT_EQ(tracks[0].clips[0].link_id, std::optional<std::uint64_t>(7));

    const std::vector<Track> before = tracks;
    EXPECT_EQ(link_id_for_copy_in(tracks, 3, 1), 8u);  // no such track: stored nowhere
    // The number 8 comes back again because the call before stored nothing, so the largest link is
    // still 7.
    EXPECT_EQ(link_id_for_copy_in(tracks, 0, 42), 8u);
    EXPECT_EQ(tracks, before);
}

TEST(MakeClipUnique, BreaksOnlyThisClipsLink) {
    std::vector<Track> tracks = one_track({midi(1, 0, 1, {}, "Riff"), midi(2, 4, 1, {}, "Riff")});
    tracks[0].clips[0].link_id = 3;
    tracks[0].clips[1].link_id = 3;

    EXPECT_TRUE(make_clip_unique_in(tracks, 0, 2));

    // Built on the clip's own name, with 2 as the first free number.
    EXPECT_EQ(tracks[0].clips[1].name, "Riff 2");
    EXPECT_FALSE(tracks[0].clips[1].link_id);
    EXPECT_EQ(tracks[0].clips[0].link_id, std::optional<std::uint64_t>(3));
    EXPECT_EQ(tracks[0].clips[0].name, "Riff");
}

TEST(MakeClipUnique, AClipWithoutALinkOrOnAnotherTrackIsLeftAlone) {
    std::vector<Track> tracks = one_track({midi(1, 0, 1, {}, "Riff")});
    tracks.push_back(testing::track_of({}, 1));
    const std::vector<Track> before = tracks;
    EXPECT_FALSE(make_clip_unique_in(tracks, 0, 1));
    tracks[0].clips[0].link_id = 3;
    // The clip is linked now, but it lies on track 0 while the call names track 1.
    EXPECT_FALSE(make_clip_unique_in(tracks, 1, 1));
    // Undoes the test's own change, so that the comparison sees only what the calls did.
    tracks[0].clips[0].link_id.reset();
    EXPECT_EQ(tracks, before);
}

}  // namespace
}  // namespace velmora
