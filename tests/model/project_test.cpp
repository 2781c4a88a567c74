/*
 * Reads and writes ProjectState as JSON and checks which parts may be absent, which values are
 * refused and what survives a round trip. Several tests add a fragment to a minimal project
 * through with(), read it, and look at a field or at the error. The tests share just the constant
 * text and that helper, so each stands alone.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/project.h"

namespace velmora {
namespace {

constexpr const char* kSmallest = R"({"name": "P", "tempo_bpm": 120, "tracks": []})";

// Puts more keys after the three required ones. The text before them ends in a comma, so extra
// must hold at least one `"key": value` pair to give valid JSON.
std::string with(const std::string& extra) {
    return std::string(R"({"name": "P", "tempo_bpm": 120, "tracks": [], )") + extra + "}";
}

TEST(ProjectJson, SmallestProjectReadsWithDefaults) {
    const auto project = json::from_json<ProjectState>(kSmallest);
    ASSERT_TRUE(project.ok()) << project.error();
    EXPECT_EQ(project->artist, "");
    EXPECT_EQ(project->project_key, std::nullopt);
    EXPECT_FALSE(project->project_key_minor);
    EXPECT_TRUE(project->node_routes.empty());
    EXPECT_TRUE(project->performance_clip_settings.empty());
    EXPECT_EQ(project->performance_launch_quantize_beats, 1.0f);
    EXPECT_EQ(project->master_settings, default_master_comp_settings());
    EXPECT_EQ(project->master_settings.threshold_db, -18.0f);
    EXPECT_EQ(project->master_settings.release_ms, 120.0f);
}

TEST(ProjectJson, KeyAndYearForms) {
    EXPECT_EQ(json::from_json<ProjectState>(with(R"("project_key": null)"))->project_key, std::nullopt);
    // A number is refused when it does not fit the field's type: 14 does, 256 does not.
    EXPECT_EQ(json::from_json<ProjectState>(with(R"("project_key": 14)"))->project_key, 14);
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("project_key": 256)")).ok());
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("project_key": "D")")).ok());
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("year": 2026)")).ok());
    EXPECT_EQ(json::from_json<ProjectState>(with(R"("year": "2026")"))->year, "2026");
    // null means no key above, but the tempo has no such empty state.
    EXPECT_FALSE(json::from_json<ProjectState>(R"({"name": "P", "tempo_bpm": null, "tracks": []})").ok());
}

// A tempo too large for a 32-bit float (1e39 reads as infinity) once
// rendered an empty file: it is refused where it stands. Tempos of 0 and
// below are what stored files hold, and they load as they are.
TEST(ProjectJson, OnlyATempoThatIsNotFiniteIsRefused) {
    auto read_tempo = [](const std::string& tempo) {
        return json::from_json<ProjectState>(R"({"name": "P", "tempo_bpm": )" + tempo + R"(, "tracks": []})");
    };
    struct Refused {
        const char* tempo;
        std::string error;
    };
    // The number starts at column 28, and the column reported is that of its last character: 31
    // for `1e39`, 32 with the minus sign.
    const std::string expected = ", expected a finite tempo at line 1 column ";
    for (const Refused& c : {Refused{"1e39", "invalid value: floating point `1e39`" + expected + "31"},
                             Refused{"-1e39", "invalid value: floating point `-1e39`" + expected + "32"}}) {
        SCOPED_TRACE(c.tempo);
        const auto project = read_tempo(c.tempo);
        ASSERT_FALSE(project.ok());
        EXPECT_EQ(project.error(), c.error);
    }
    // The array form checks the same value.
    EXPECT_FALSE(json::from_json<ProjectState>(R"(["P", "", "", "", "", "", "", null, false, 1e39, []])").ok());
    EXPECT_TRUE(json::from_json<ProjectState>(R"(["P", "", "", "", "", "", "", null, false, 0, []])").ok());

    struct Kept {
        const char* tempo;
        float value;
    };
    // `1e-46` is below the smallest 32-bit float and rounds to 0, while `3e38` is just under the
    // largest, about 3.4e38. Equality treats -0.0 and 0.0 alike, so the sign of a zero is not
    // checked.
    for (const Kept& c : {Kept{"0", 0.0f}, Kept{"-0.0", -0.0f}, Kept{"-120", -120.0f}, Kept{"1e-46", 0.0f},
                          Kept{"0.001", 0.001f}, Kept{"3e38", 3e38f}, Kept{"120", 120.0f}}) {
        SCOPED_TRACE(c.tempo);
        const auto project = read_tempo(c.tempo);
        ASSERT_TRUE(project.ok()) << project.error();
        EXPECT_EQ(project->tempo_bpm, c.value);
        // Written and read again, the tempo stays.
        const auto again = json::from_json<ProjectState>(json::to_json(*project));
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(again->tempo_bpm, c.value);
    }
}

TEST(ProjectJson, LaunchSettingsAreKeyedByClipId) {
    const auto project = json::from_json<ProjectState>(
        with(R"("performance_clip_settings": {"12": {"trigger_mode": "Loop"}, "3": {}, "12": {"auto_follow": true}})"));
    ASSERT_TRUE(project.ok()) << project.error();
    ASSERT_EQ(project->performance_clip_settings.size(), 2u);
    // The later of two equal keys wins.
    EXPECT_EQ(project->performance_clip_settings.at(12).trigger_mode, PerformanceTriggerMode::Gate);
    // The second entry for 12 replaces the first whole instead of merging with it, which is why
    // the mode is back at Gate.
    EXPECT_TRUE(project->performance_clip_settings.at(12).auto_follow);
    EXPECT_EQ(project->performance_clip_settings.at(3), default_performance_clip_settings());
    // Keys are JSON strings that must parse as unsigned clip ids, and a list is not taken for the
    // map.
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("performance_clip_settings": {"x1": {}})")).ok());
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("performance_clip_settings": {"-4": {}})")).ok());
    EXPECT_FALSE(json::from_json<ProjectState>(with(R"("performance_clip_settings": [])")).ok());
}

TEST(ProjectJson, MasterSettingsNeedEveryKey) {
    // Leaving out master_settings altogether gives the defaults, but once the object is there it
    // must be complete.
    const auto partial = json::from_json<ProjectState>(with(
        R"("master_settings": {"enabled": true, "threshold_db": -10, "ratio": 4, "attack_ms": 1, "release_ms": 50, "makeup_db": 3})"));
    ASSERT_FALSE(partial.ok());
    EXPECT_NE(partial.error().find("missing field `level`"), std::string::npos);
}

TEST(ProjectJson, ArrayFormNeedsElevenValues) {
    // Values go by position up to tracks, the eleventh; the four after it take defaults.
    const auto project = json::from_json<ProjectState>(R"(["P", "", "", "", "", "", "", null, false, 90, []])");
    ASSERT_TRUE(project.ok()) << project.error();
    EXPECT_EQ(project->tempo_bpm, 90.0f);
    EXPECT_EQ(project->performance_launch_quantize_beats, 1.0f);
    // The 9 is not the length of the input. After `"P"` at position 0, positions 1 to 8 take
    // defaults, and reading stops at position 9, the tempo, which has none.
    EXPECT_NE(json::from_json<ProjectState>(R"(["P"])").error().find("invalid length 9, expected struct ProjectState with 15 elements"),
              std::string::npos);
}

TEST(ProjectJson, UnknownKeysAreSkippedAndNotWrittenBack) {
    // Keys match by exact case, so `Name` is unknown too, and its number is no type error for
    // name.
    const auto project = json::from_json<ProjectState>(with(R"("future": {"nested": [1, {"a": null}]}, "Name": 3)"));
    ASSERT_TRUE(project.ok()) << project.error();
    const std::string written = json::to_json(*project);
    EXPECT_EQ(written.find("future"), std::string::npos);
    EXPECT_EQ(written.find("Name"), std::string::npos);
    // A value that is not set is written as null rather than left out.
    EXPECT_NE(written.find("\"project_key\": null"), std::string::npos);
}

TEST(ProjectJson, FullProjectRoundTrips) {
    ProjectState project;
    project.name = "Song";
    project.artist = "A";
    project.comment = "line one\nline two";
    // Key 0 is a value of its own and must not come back as no key.
    project.project_key = 0;
    project.tempo_bpm = 97.5f;
    Track track;
    track.name = "Drums";
    Clip clip;
    clip.id = 5;
    clip.is_midi = true;
    clip.length_beats = 4.0f;
    clip.midi_notes = {new_piano_roll_note(0.0f, 0.25f, 36, 127)};
    track.clips = {clip};
    track.midi_notes = clip.midi_notes;
    // Both tracks hold clip id 5, and the launch settings below name clip 6, which neither track
    // has. Reading does not cross-check ids, so both come back as written.
    project.tracks = {track, track};
    NodeRouteLink route;
    route.from_track = 0;
    route.to_track = 1;
    route.to_fx = 0;
    route.kind = NodeRouteKind::AudioSend;
    route.enabled = true;
    project.node_routes = {route};
    project.performance_clip_settings[5] = {PerformanceTriggerMode::OneShot, true, true, 6};
    project.performance_launch_quantize_beats = 0.25f;
    project.master_settings.ratio = 4.0f;
    const auto back = json::from_json<ProjectState>(json::to_json(project));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, project);
}

}  // namespace
}  // namespace velmora
