#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/track.h"

namespace velmora {
namespace {

constexpr const char* kSmallestTrack =
    R"({"name": "T", "clips": [], "level": 0.8, "muted": false, "solo": true, "midi_notes": [],
        "effect_paths": ["a.vst3", "b.clap"], "params": ["Gain"], "automation_channels": []})";

TEST(TrackJson, SmallestTrackReadsWithEmptyExtras) {
    const auto track = json::from_json<Track>(kSmallestTrack);
    ASSERT_TRUE(track.ok()) << track.error();
    EXPECT_EQ(track->level, 0.8f);
    EXPECT_TRUE(track->solo);
    EXPECT_EQ(track->instrument_path, std::nullopt);
    EXPECT_EQ(track->instrument_clap_id, std::nullopt);
    EXPECT_EQ(track->effect_paths.size(), 2u);
    EXPECT_TRUE(track->effect_bypass.empty());
    EXPECT_TRUE(track->param_ids.empty());
    EXPECT_EQ(track->plugin_state_component, std::nullopt);
    EXPECT_EQ(track->midi_program, std::nullopt);
    EXPECT_EQ(track->quillsynth, std::nullopt);
}

TEST(TrackJson, EachRequiredKeyIsNeeded) {
    for (const char* key : {"name", "clips", "level", "muted", "solo", "midi_notes", "effect_paths", "params",
                            "automation_channels"}) {
        auto text = json::to_json(*json::from_json<Track>(kSmallestTrack));
        const std::string quoted = std::string("\"") + key + "\": ";
        const auto at = text.find(quoted);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 1, "\"x_");  // rename the key so that it is unknown
        const auto result = json::from_json<Track>(text);
        ASSERT_FALSE(result.ok()) << key;
        EXPECT_EQ(result.error().substr(0, result.error().find(" at ")), std::string("missing field `") + key + "`");
    }
}

TEST(TrackJson, InstrumentPathNullOrAbsentIsNoInstrument) {
    const std::string text = kSmallestTrack;
    const auto with_null = json::from_json<Track>(text.substr(0, text.size() - 1) + R"(, "instrument_path": null})");
    ASSERT_TRUE(with_null.ok()) << with_null.error();
    EXPECT_EQ(with_null->instrument_path, std::nullopt);
}

TEST(TrackJson, ArrayFormNeedsTwentyOneValues) {
    const std::string twenty_one = R"(["T", [], 1, false, false, [], null, null, [], [], [], [], [], [], [], [], [], null, null, [], ["Cutoff"]])";
    const auto track = json::from_json<Track>(twenty_one);
    ASSERT_TRUE(track.ok()) << track.error();
    EXPECT_EQ(track->automation_channels, std::vector<std::string>{"Cutoff"});
    EXPECT_TRUE(track->midi_cc_lanes.empty());

    // instrument_path has no default: an array ending before it fails there.
    const auto short_one = json::from_json<Track>(R"(["T", [], 1, false, false, []])");
    ASSERT_FALSE(short_one.ok());
    EXPECT_EQ(short_one.error(), "invalid length 6, expected struct Track with 24 elements at line 1 column 30");
    const auto twenty = json::from_json<Track>(R"(["T", [], 1, false, false, [], null, null, [], [], [], [], [], [], [], [], [], null, null, []])");
    ASSERT_FALSE(twenty.ok());
    EXPECT_NE(twenty.error().find("invalid length 20, expected struct Track with 24 elements"), std::string::npos);
}

TEST(TrackJson, StateBlobsAreByteArrays) {
    const std::string text = kSmallestTrack;
    const std::string head = text.substr(0, text.size() - 1);
    const auto empty = json::from_json<Track>(head + R"(, "plugin_state_component": []})");
    ASSERT_TRUE(empty.ok());
    ASSERT_TRUE(empty->plugin_state_component.has_value());  // an empty blob is not "no state"
    EXPECT_TRUE(empty->plugin_state_component->empty());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "plugin_state_controller": [1, 256]})").ok());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "param_ids": ["1"]})").ok());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "param_ids": [4294967296]})").ok());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "midi_program": 256})").ok());
}

TEST(TrackJson, FullTrackRoundTrips) {
    Track track;
    track.name = "Keys";
    track.level = 0.5f;
    track.muted = true;
    track.midi_notes = {new_piano_roll_note(0.5f, 1.0f, 60, 100)};
    track.instrument_path = "synths/Keys.clap";
    track.instrument_clap_id = "org.example.keys";
    track.effect_paths = {"fx/Big_Verb.vst3", "fx/Delay.clap"};
    track.effect_clap_ids = {std::nullopt, "org.example.delay"};
    track.effect_bypass = {true};
    track.effect_params = {{"Mix"}, {"Time", "Feedback"}};
    track.effect_param_ids = {{12}, {1, 2}};
    track.effect_param_values = {{0.5f}, {0.25f, 0.75f}};
    track.params = {"Gain", "Cutoff"};
    track.param_ids = {0, 4294967295u};
    track.param_values = {0.8f, 0.3f};
    track.plugin_state_component = std::vector<std::uint8_t>{0, 1, 2, 255};
    track.plugin_state_controller = std::vector<std::uint8_t>{};
    track.automation_lanes = {{"Cutoff", 4294967295u, AutomationTarget::instrument(), {{0.0f, 0.0f}, {4.0f, 1.0f}}}};
    track.automation_channels = {"Cutoff"};
    track.midi_cc_lanes = {{65, {{1.0f, 1.0f}}}};
    track.midi_program = 80;
    track.quillsynth = default_quillsynth_state();
    const auto back = json::from_json<Track>(json::to_json(track));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, track);
}

}  // namespace
}  // namespace velmora
