// Bar signatures of small arrangements and the sections found in them.

#include "app/model/song_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/clip_fixtures.h"
#include "support/counting_allocator.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::track_of;

TEST(BeatsToSixteenths, RoundsHalvesAwayAndSaturates) {
    struct Case {
        float beats;
        std::int32_t sixteenths;
    };
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 4},
        {0.125f, 1},  // half a sixteenth rounds up
        {0.12f, 0},
        {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e12f, std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(beats_to_sixteenths(c.beats), c.sixteenths) << c.beats;
}

TEST(ClipSourceLabel, NameElseFileStemElseKind) {
    struct Case {
        Clip clip;
        const char* label;
    };
    const Case cases[] = {
        {midi(1, 0, 4, {}, "  Bass Line \t"), "bass line"},
        {audio(2, 0, 4, "C:/loops/Drum Loop.wav", ""), "drum loop"},
        {audio(3, 0, 4, "C:\\loops\\Vox Take.FLAC", " "), "vox take"},
        {audio(4, 0, 4, "/loops/", ""), "/loops/"},
        {audio(5, 0, 4, "/loops/ÄRGER.wav", ""), "Ärger"},  // only A to Z are lowered
        {midi(6, 0, 4, {}, ""), "midi"},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_source_label(c.clip), c.label) << c.clip.id;
    Clip plain = audio(7, 0, 4, "", "");
    plain.audio_path.reset();
    EXPECT_EQ(clip_source_label(plain), "audio");
}

TEST(BarSignatures, DescribeWhatEachTrackPlaysInEachBar) {
    const std::vector<Track> tracks = {
        track_of({midi(1, 0, 8, {testing::note(0, 1, 36)}, " Bass ")}),
        Track{},
    };
    const std::vector<std::string> bars = bar_signatures(tracks);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0], "M:bass:0:16:36:0:4:100||-");
    EXPECT_EQ(bars[1], "M:bass:0:16:||-");
    EXPECT_EQ(track_bar_signature(tracks, 2, 0, 4), "");
}

TEST(ClipWindowSignature, AudioCountsItsPositionInTheFile) {
    Clip loop = audio(1, 2, 8, "C:/loops/Drum Loop.wav", "");
    loop.audio_offset_beats = 1;
    EXPECT_EQ(clip_window_signature(loop, 0, 4), "A:drum loop:8:8:4");
    EXPECT_EQ(clip_window_signature(loop, 4, 4), "A:drum loop:0:16:12");
    EXPECT_EQ(clip_window_signature(loop, 8, 4), "A:drum loop:0:8:28");
    // Touching a window within 0.01 beat is not reaching into it.
    EXPECT_EQ(clip_window_signature(loop, 9.995f, 4), "");
    EXPECT_EQ(clip_window_signature(loop, -1.995f, 4), "");
}

TEST(MidiWindowSignature, NotesAreSortedAndKeepTheirWholeLength) {
    const std::vector<PianoRollNote> notes = {
        testing::note(3.995f, 1, 50),    // starts 0.005 before the window's end: not in it
        testing::note(2, 0.01f, 64),     // a sliver counts as one sixteenth
        testing::note(-1, 3, 40),        // began before the window: counts from 0, whole length
        new_piano_roll_note(1, 1, 40, 90),
    };
    EXPECT_EQ(midi_window_signature(notes, 0, 4), "40:0:12:100|40:4:4:90|64:8:1:100");
    EXPECT_EQ(midi_window_signature(notes, 8, 4), "");
}

// One track of one-bar MIDI clips whose single note names the bar.
std::vector<Track> bars_of(std::string_view pattern) {
    std::vector<Clip> clips;
    for (std::size_t b = 0; b < pattern.size(); ++b) {
        const float start = static_cast<float>(b) * 4.0f;
        const auto key = static_cast<std::uint8_t>(60 + (pattern[b] - 'A'));
        clips.push_back(midi(b + 1, start, 4, {testing::note(start, 1, key)}, "Part"));
    }
    return {track_of(std::move(clips))};
}

PerformanceSection loop(float period_bars, float start_bar, float bars) {
    return {period_bars * 4.0f, start_bar * 4.0f, bars * 4.0f};
}
PerformanceSection plain(float start_bar, float bars) { return {std::nullopt, start_bar * 4.0f, bars * 4.0f}; }

TEST(DetectPerformanceSections, GroupsRepeatsIntoLoopsAndTheRestIntoBlocks) {
    struct Case {
        const char* bars;
        std::vector<PerformanceSection> sections;
    };
    const Case cases[] = {
        // The longest period first, at most 16 bars per loop section.
        {"AAAAAAAAAAAAAAAAAAAA", {loop(8, 0, 16), loop(2, 16, 4)}},
        {"AABBCCDD", {loop(1, 0, 2), loop(1, 2, 2), loop(1, 4, 2), loop(1, 6, 2)}},
        // Seven changes in the first eight bars: 4-bar blocks.
        {"ABCDEFGH", {plain(0, 4), plain(4, 4)}},
        // Three changes: one 8-bar block, then the bar that remains.
        {"ABCCCCDDE", {plain(0, 8), plain(8, 1)}},
        {"ABCDEF", {plain(0, 4), plain(4, 2)}},
        {"ABABABAB", {loop(4, 0, 8)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detect_performance_sections(bars_of(c.bars)), c.sections) << c.bars;
    }
}

TEST(DetectPerformanceSections, NoClipsIsOneBar) {
    const std::vector<Track> empty_tracks(2);
    EXPECT_EQ(detect_performance_sections(empty_tracks), (std::vector{plain(0, 1)}));
    EXPECT_EQ(detect_performance_sections({}), (std::vector{plain(0, 1)}));
}

TEST(SongBarCount, CountsWholeBarsToTheLastClipsEndWithoutBuildingThem) {
    struct Case {
        const char* what;
        std::vector<Track> tracks;
        std::uint64_t bars;
    };
    const Case cases[] = {
        {"no clips", {Track{}}, 1},
        {"two whole bars", {track_of({midi(1, 0, 8)})}, 2},
        {"a sliver into the third", {track_of({midi(1, 0, 4)}), track_of({midi(2, 4, 4.01f)})}, 3},
        // A bar is below float precision out there: the end is the start.
        {"far out", {track_of({midi(1, 1e9f, 4)})}, 250000000},
        {"no end", {track_of({midi(1, std::numeric_limits<float>::infinity(), 4)})},
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(song_bar_count(c.tracks), c.bars) << c.what;
}

TEST(DetectPerformanceSections, RefusesSongsPastTheBarLimit) {
    // The last bar allowed is still described; one more bar is refused
    // before a single text is built.
    const std::vector<Track> longest = {track_of({midi(1, (kMaxSectionDetectionBars - 1) * 4.0f, 4)})};
    EXPECT_EQ(bar_signatures(longest).size(), kMaxSectionDetectionBars);
    const std::vector<Track> too_long = {track_of({midi(1, kMaxSectionDetectionBars * 4.0f, 4)})};
    EXPECT_TRUE(bar_signatures(too_long).empty());
    EXPECT_TRUE(detect_performance_sections(too_long).empty());

    // Refused in a few bytes, not a quarter of a billion bar texts.
    const std::vector<Track> far_out = {track_of({midi(1, 1e9f, 4)})};
    const long before = testing::live_bytes.load();
    testing::peak_live_bytes = before;
    EXPECT_TRUE(detect_performance_sections(far_out).empty());
    EXPECT_LT(testing::peak_live_bytes.load() - before, 4096);
    EXPECT_EQ(song_too_long_for_sections_text(song_bar_count(far_out)),
              "Song too long to find sections: 250000000 bars, at most 16384");
}

}  // namespace
}  // namespace velmora
