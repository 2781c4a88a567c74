// The written form: layout byte for byte, float texts, and values that have
// no JSON form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "app/model/json_codec.h"
#include "app/model/json_numbers.h"
#include "app/model/note_json.h"
#include "app/model/project.h"

namespace velmora {
namespace {

// The whole text is compared, so a changed key order, indent or default shows up here even if the
// reader would still accept it. Fields not set below appear with their defaults.
TEST(JsonLayout, SmallProjectIsWrittenByteForByte) {
    ProjectState project;
    project.name = "Demo \"1\"";
    project.year = "2026";
    project.project_key = 9;
    project.project_key_minor = true;
    project.tempo_bpm = 128.0f;
    Track track;
    track.name = "Lead";
    track.level = 0.8f;
    track.instrument_path = "native:quillsynth";
    // One stored parameter is written as three parallel arrays, "params", "param_ids" and
    // "param_values", which must keep the same length and order for the reader to join them again.
    track.instrument_params = {{"Gain", 7, 0.1f}};
    // State bytes are written as an array of decimal numbers, so 255 takes three digits. The
    // controller state stays unset and is written as null.
    track.plugin_state_component = std::vector<std::uint8_t>{1, 255};
    // An automation target that carries an index becomes an object with a single key, here
    // "Effect" with the value 1.
    track.automation_lanes.push_back({"Mix", 12, AutomationTarget::effect(1), {{0.5f, 1.0f}}});
    project.tracks.push_back(track);
    // Indexing creates entry 42 with default settings. JSON object names must be strings, so the
    // numeric id is written as "42".
    project.performance_clip_settings[42].loop_enabled = true;
    project.master_settings.enabled = true;

    // The raw string starts at the brace and ends at the last one, so the written text must have
    // no leading or trailing line break. Each level indents by two spaces, and empty arrays stay
    // on one line.
    const char* expected = R"({
  "name": "Demo \"1\"",
  "artist": "",
  "title": "",
  "album": "",
  "genre": "",
  "year": "2026",
  "comment": "",
  "project_key": 9,
  "project_key_minor": true,
  "tempo_bpm": 128.0,
  "tracks": [
    {
      "name": "Lead",
      "clips": [],
      "level": 0.8,
      "muted": false,
      "solo": false,
      "midi_notes": [],
      "instrument_path": "native:quillsynth",
      "instrument_clap_id": null,
      "effect_paths": [],
      "effect_clap_ids": [],
      "effect_bypass": [],
      "effect_params": [],
      "effect_param_ids": [],
      "effect_param_values": [],
      "params": [
        "Gain"
      ],
      "param_ids": [
        7
      ],
      "param_values": [
        0.1
      ],
      "plugin_state_component": [
        1,
        255
      ],
      "plugin_state_controller": null,
      "automation_lanes": [
        {
          "name": "Mix",
          "param_id": 12,
          "target": {
            "Effect": 1
          },
          "points": [
            {
              "beat": 0.5,
              "value": 1.0
            }
          ]
        }
      ],
      "automation_channels": [],
      "midi_cc_lanes": [],
      "midi_program": null,
      "quillsynth": null
    }
  ],
  "node_routes": [],
  "performance_clip_settings": {
    "42": {
      "trigger_mode": "Gate",
      "loop_enabled": true,
      "auto_follow": false,
      "next_clip_id": null
    }
  },
  "performance_launch_quantize_beats": 1.0,
  "master_settings": {
    "enabled": true,
    "threshold_db": -18.0,
    "ratio": 2.0,
    "attack_ms": 10.0,
    "release_ms": 120.0,
    "makeup_db": 0.0,
    "level": 1.0
  }
})";
    const std::string written = json::to_json(project);
    EXPECT_EQ(written, expected);

    // Comparing the reread project with the source shows that the split parameter arrays, the map
    // key and the nulls lose nothing on the way.
    const auto read_back = json::from_json<ProjectState>(written);
    ASSERT_TRUE(read_back.ok()) << read_back.error();
    EXPECT_EQ(*read_back, project);
}

// Quote, backslash and control characters below 0x20 must be escaped. 0x7f, the accented letter
// and the slash pass through as they are.
TEST(JsonLayout, StringsEscapeOnlyWhatJsonNeeds) {
    json::Writer w;
    // A hex escape in C++ takes in as many hex digits as follow it, so the spaces after \x1f and
    // \x7f also mark where those escapes end.
    w.write_string("q\" b\\ \b\f\n\r\t \x01\x1f \x7f é/");
    EXPECT_EQ(w.text(), "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f é/\"");
    const auto back = json::from_json<std::string>(w.text());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, "q\" b\\ \b\f\n\r\t \x01\x1f \x7f é/");
}

// 0xFF and 0xFE cannot occur in UTF-8. Each becomes its own U+FFFD, the bytes EF BF BD, so two bad
// bytes give two replacement characters and the original name cannot be recovered.
TEST(JsonLayout, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
    const std::string name = "take\xff\xfe.wav";  // a file name of raw bytes
    const std::string written = json::to_json(name);
    EXPECT_EQ(written, "\"take\xEF\xBF\xBD\xEF\xBF\xBD.wav\"");
}

TEST(JsonLayout, EscapedCharactersReadAsUtf8) {
    const auto text = json::from_json<std::string>(R"("\u00e9\u20ac\ud83c\udfb5\/")");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "é€🎵/");
}

// The cases fix the switch to exponent form on both sides: 1e-5 and 1e12 are still written out,
// 1e-7 and 1e13 are not. Whole numbers in plain form keep ".0", and negative zero keeps its sign.
TEST(JsonLayout, FloatsUseTheShortestTextThatReadsBack) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},        {1.0f, "1.0"},          {-30.0f, "-30.0"},    {0.0f, "0.0"},
        {-0.0f, "-0.0"},      {0.18f, "0.18"},        {120.5f, "120.5"},    {1e-5f, "0.00001"},
        {1e-7f, "1e-7"},      {1.5e-7f, "1.5e-7"},    {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},      {3.4028235e38f, "3.4028235e38"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::format_f32(c.value), c.text) << c.text;
}

TEST(JsonLayout, EveryFiniteFloatSurvivesARoundTrip) {
    // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    int checked = 0;
    while (checked < 20000) {
        // Drawing bit patterns instead of values spreads the samples over the whole exponent
        // range, including very small and very large floats.
        const std::uint32_t pattern = bits(random);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        // NaN and infinities have no JSON number form. They are skipped before counting, so 20000
        // finite values are really tested.
        if (!std::isfinite(value)) continue;
        ++checked;
        const auto back = json::from_json<float>(json::to_json(value));
        ASSERT_TRUE(back.ok());
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << json::to_json(value);
    }
}

// 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, so a number
// without a fraction cannot simply be read through an integer type.
TEST(JsonLayout, NumbersOfAnyFormReadIntoFloats) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{"1", 1.0f}, {"-3", -3.0f}, {"2.5e2", 250.0f}, {"1E-2", 0.01f}, {"18446744073709551616", 1.8446744e19f},
                 {"-0", -0.0f}};
    for (const auto& c : cases) {
        const auto value = json::from_json<float>(c.text);
        ASSERT_TRUE(value.ok()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

// A value with no JSON number form must not make the file unloadable: the
// field's default, else 0, stands in its place.
TEST(JsonLayout, NonFiniteFloatsAreWrittenAsDefaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PianoRollNote note = new_piano_roll_note(nan, inf, 60, 100);
    note.pan = -inf;
    note.cutoff = nan;
    const auto back = json::from_json<PianoRollNote>(json::to_json(note));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->start_beats, 0.0f);
    EXPECT_EQ(back->length_beats, 0.0f);
    EXPECT_EQ(back->pan, 0.0f);
    // The default cutoff is not 0, so this line tells the field's default from the plain 0
    // fallback.
    EXPECT_EQ(back->cutoff, 0.5f);

    ProjectState project;
    project.name = "p";
    project.tempo_bpm = nan;
    project.performance_launch_quantize_beats = inf;
    project.master_settings.level = nan;
    Track track;
    // The NaN comes first on purpose: if its entry were dropped instead of written as 0, the 0.25
    // would move to the first parameter.
    track.instrument_params = {{std::nullopt, std::nullopt, nan}, {std::nullopt, std::nullopt, 0.25f}};
    Clip clip;
    clip.audio_gain = nan;
    clip.audio_bpm = inf;
    clip.audio_formant_scale = -inf;
    track.clips.push_back(clip);
    project.tracks.push_back(track);
    const auto loaded = json::from_json<ProjectState>(json::to_json(project));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->tempo_bpm, 120.0f);  // a tempo that is not finite does not load
    EXPECT_EQ(loaded->performance_launch_quantize_beats, 1.0f);
    EXPECT_EQ(loaded->master_settings.level, 0.0f);  // every master key is required: no default
    EXPECT_EQ(loaded->tracks[0].instrument_params,
              (std::vector<StoredParam>{{std::nullopt, std::nullopt, 0.0f}, {std::nullopt, std::nullopt, 0.25f}}));
    EXPECT_EQ(loaded->tracks[0].clips[0].audio_gain, 1.0f);
    // An optional field defaults to having no value, so an infinite clip tempo reads back as
    // absent instead of 0.
    EXPECT_EQ(loaded->tracks[0].clips[0].audio_bpm, std::nullopt);
    EXPECT_EQ(loaded->tracks[0].clips[0].audio_formant_scale, 1.0f);
}

// Space, tab, carriage return and line feed are the four characters JSON allows between tokens.
// They are tried before, inside and after the value.
TEST(JsonLayout, WhiteSpaceAroundTheValueIsAccepted) {
    const auto note = json::from_json<PianoRollNote>(" \t\r\n{ \"start_beats\" : 1 , \"length_beats\":2,\"midi_note\":3 }\n\n");
    ASSERT_TRUE(note.ok()) << note.error();
    EXPECT_EQ(note->midi_note, 3);
}

}  // namespace
}  // namespace velmora
