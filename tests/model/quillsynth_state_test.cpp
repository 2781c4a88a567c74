/*
 * Checks the JSON form of QuillSynthState and its samples: written layout, required fields, array
 * form, accepted values and a round trip. Several cases edit the text of the written default state
 * or of a valid sample and read it again, so they depend on the writer's layout, with its
 * two-space indent.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/quillsynth_state.h"

namespace velmora {
namespace {

// Removes one top-level line from written JSON. The two-space indent keeps nested keys from
// matching, and the value must sit on that one line. A key that is not there makes erase throw,
// since the position is then npos.
std::string without_key(std::string text, const std::string& key) {
    const auto at = text.find("\n  \"" + key + "\": ");
    const auto end = text.find('\n', at + 1);
    text.erase(at, end - at);
    // The removed line takes its own comma with it. If it was the last one, the comma of the line
    // before now stands ahead of `}` and has to go as well.
    if (text[at - 1] == ',' && text.compare(at, 2, "\n}") == 0) text.erase(at - 1, 1);
    return text;
}

TEST(QuillSynthJson, DefaultStateLayout) {
    const std::string written = json::to_json(default_quillsynth_state());
    EXPECT_EQ(written.rfind("{\n  \"folder\": null,\n  \"samples\": [],\n  \"mode\": \"Random\",\n", 0), 0u);
    const auto back = json::from_json<QuillSynthState>(written);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, default_quillsynth_state());
    EXPECT_EQ(back->attack, 0.005f);
    EXPECT_EQ(back->pitch_bend_range, 2.0f);
}

TEST(QuillSynthJson, OnlyFolderMayBeAbsent) {
    const std::string written = json::to_json(default_quillsynth_state());
    const auto no_folder = json::from_json<QuillSynthState>(without_key(written, "folder"));
    ASSERT_TRUE(no_folder.ok()) << no_folder.error();
    EXPECT_EQ(no_folder->folder, std::nullopt);
    const auto no_legato = json::from_json<QuillSynthState>(without_key(written, "legato"));
    ASSERT_FALSE(no_legato.ok());
    // 23 characters reach to the blank after the field name, which leaves the position out of the
    // comparison.
    EXPECT_EQ(no_legato.error().substr(0, 23), "missing field `legato` ");
}

TEST(QuillSynthJson, ArrayFormNeedsAllEighteen) {
    // Column 61 is the closing bracket, met where the eighteenth value was due.
    const std::string seventeen = R"([null, [], "Layer", 0, 0, 1, 0, 0, 1, 0, 5, 0, 5, 0, 0, 2, 0])";
    EXPECT_EQ(json::from_json<QuillSynthState>(seventeen).error(),
              "invalid length 17, expected struct QuillSynthState with 18 elements at line 1 column 61");
    const std::string eighteen = R"([null, [], "Layer", 0, 0, 1, 0, 0, 1, 0, 5, 0, 5, 0, 0, 2, 0, true])";
    const auto state = json::from_json<QuillSynthState>(eighteen);
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_EQ(state->mode, QuillSynthMode::Layer);
    EXPECT_TRUE(state->legato);
    // The closing bracket is swapped for `, 1]`: a nineteenth value is refused as well.
    EXPECT_FALSE(json::from_json<QuillSynthState>(eighteen.substr(0, eighteen.size() - 1) + ", 1]").ok());
    EXPECT_EQ(json::from_json<QuillSynthSample>(R"(["a.wav", "a", 60, 1, 0, 0, 1])").error(),
              "invalid length 7, expected struct QuillSynthSample with 8 elements at line 1 column 30");
}

TEST(QuillSynthJson, ModesAndSampleValues) {
    const std::string written = json::to_json(default_quillsynth_state());
    auto with_mode = [&](const std::string& mode) {
        std::string text = written;
        // The 8 characters include the quotes, so mode must bring its own or be an object.
        text.replace(text.find("\"Random\""), 8, mode);
        return json::from_json<QuillSynthState>(text);
    };
    EXPECT_FALSE(with_mode("\"random\"").ok());
    EXPECT_EQ(with_mode(R"({"Layer": null})")->mode, QuillSynthMode::Layer);
    EXPECT_NE(with_mode("\"random\"").error().find("expected one of `Random`, `Layer`, `Sequential`, `Morph`, `Reorder`"),
              std::string::npos);

    const std::string sample = R"({"path": "kick.wav", "name": "kick", "root_note": 60, "gain": 5, "pan": 0, "start": 0, "end": 1, "color": [1, 2, 3]})";
    const auto loud = json::from_json<QuillSynthSample>(sample);
    ASSERT_TRUE(loud.ok()) << loud.error();
    EXPECT_EQ(loud->gain, 5.0f);  // nothing is clamped when reading
    std::string high = sample;
    high.replace(high.find("60"), 2, "300");
    EXPECT_NE(json::from_json<QuillSynthSample>(high).error().find("invalid value: integer `300`, expected u8"),
              std::string::npos);
    std::string no_color = sample;
    // The count stops one short of the end so that the closing brace stays.
    no_color.erase(no_color.find(", \"color\""), no_color.size() - no_color.find(", \"color\"") - 1);
    EXPECT_NE(json::from_json<QuillSynthSample>(no_color).error().find("missing field `color`"), std::string::npos);
}

TEST(QuillSynthJson, StateWithSamplesRoundTrips) {
    QuillSynthState state = default_quillsynth_state();
    state.folder = "samples/kit";
    state.samples = {{"samples/kit/kick.wav", "kick", 36, 0.9f, -0.5f, 0.1f, 0.9f, {255, 0, 17}},
                     {"samples/kit/snare.wav", "snare", 38, 1.0f, 0.5f, 0.0f, 1.0f, {0, 0, 0}}};
    state.mode = QuillSynthMode::Morph;
    state.morph = 0.5f;
    state.portamento_ms = 120.0f;
    state.legato = true;
    const std::string written = json::to_json(state);
    // The depth matters: a color list sits in a sample in the samples list, so its numbers are
    // indented by eight blanks, one to a line.
    EXPECT_NE(written.find("\"color\": [\n        255,\n        0,\n        17\n      ]"), std::string::npos);
    const auto back = json::from_json<QuillSynthState>(written);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, state);
}

}  // namespace
}  // namespace velmora
