/*
 * Checks reading and writing SettingsState as JSON, and keeps apart two kinds of default: what an
 * absent key gets when text is read, and what default_settings() supplies as a whole. The failure
 * table compares full error texts, so a change in wording or reported position shows here. The
 * closing test writes changed settings, looks for each key in the text and reads it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/model/json_codec.h"
#include "app/model/settings.h"

namespace velmora {
namespace {

// These five keys have to be present to read settings in object form; the first row of the failure
// table shows what happens without midi_input.
constexpr const char* kRequiredOnly =
    R"({"output_device": "", "buffer_size": 256, "sample_rate": 48000, "interpolation": "cubic", "midi_input": ""})";

// Many absent keys give empty, false or 0, where default_settings() has theme `Black` and 5
// autosave minutes. The exceptions are play_startup_sound, show_clip_labels and wallpaper_opacity,
// which get true, true and 0.18.
TEST(SettingsJson, AbsentKeysTakeZeroValuesNotBuiltInDefaults) {
    const auto settings = json::from_json<SettingsState>(kRequiredOnly);
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->buffer_size, 256u);
    EXPECT_EQ(settings->theme, "");
    EXPECT_EQ(settings->key_display_format, "");
    EXPECT_FALSE(settings->triple_buffer);
    EXPECT_FALSE(settings->safe_underruns);
    EXPECT_FALSE(settings->adaptive_buffer);
    EXPECT_FALSE(settings->smart_disable_plugins);
    EXPECT_FALSE(settings->smart_suspend_tracks);
    EXPECT_EQ(settings->autosave_minutes, 0u);
    EXPECT_TRUE(settings->play_startup_sound);
    EXPECT_TRUE(settings->show_clip_labels);
    EXPECT_EQ(settings->wallpaper_opacity, 0.18f);
    EXPECT_TRUE(settings->recent_projects.empty());
    EXPECT_TRUE(settings->midi_devices.empty());
}

TEST(SettingsJson, BuiltInDefaults) {
    const SettingsState settings = default_settings();
    EXPECT_EQ(settings.buffer_size, 512u);
    EXPECT_EQ(settings.sample_rate, 44100u);
    EXPECT_EQ(settings.interpolation, "linear");
    EXPECT_EQ(settings.theme, "Black");
    EXPECT_EQ(settings.key_display_format, "camelot");
    EXPECT_FALSE(settings.triple_buffer);
    EXPECT_TRUE(settings.safe_underruns && settings.adaptive_buffer && settings.smart_disable_plugins &&
                settings.smart_suspend_tracks);
    EXPECT_EQ(settings.autosave_minutes, 5u);
    EXPECT_FALSE(settings.load_last_project);
    EXPECT_TRUE(settings.play_startup_sound);
    EXPECT_EQ(settings.wallpaper_opacity, 0.18f);
}

TEST(SettingsJson, FailuresThatSendTheApplicationToItsDefaults) {
    // A bad value ends reading at once: the rows that hold one also lack required keys, yet report
    // the value. 4294967296 is 2^32, one more than u32 holds. In the array row two values are
    // given and the third, buffer_size, is required, so the length reported is 2.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"output_device": "", "buffer_size": 256, "sample_rate": 48000, "interpolation": "cubic"})",
         "missing field `midi_input` at line 1 column 89"},
        {R"({"output_device": "", "buffer_size": "512"})", R"(invalid type: string "512", expected u32 at line 1 column 42)"},
        {R"({"autosave_minutes": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
        {R"({"autosave_minutes": 2.5})", "invalid type: floating point `2.5`, expected u32 at line 1 column 24"},
        {R"({"sample_rate": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 26"},
        {R"({"theme": null})", "invalid type: null, expected a string at line 1 column 14"},
        {R"({"midi_devices": [{"profile": "Keyboard"}]})",
         "unknown variant `Keyboard`, expected one of `keyboard`, `launchpad`, `apc`, `pad_controller`, "
         "`control_surface`, `generic` at line 1 column 40"},
        {R"(["", ""])", "invalid length 2, expected struct SettingsState with 22 elements at line 1 column 8"},
    };
    for (const auto& c : cases) {
        const auto settings = json::from_json<SettingsState>(c.text);
        ASSERT_FALSE(settings.ok()) << c.text;
        EXPECT_EQ(settings.error(), c.message);
    }
}

TEST(SettingsJson, AnyTextReadsForFreeFormFields) {
    // Taking one character less drops the closing brace; the second part goes on with a comma and
    // closes the object itself.
    const std::string text = std::string(kRequiredOnly, std::strlen(kRequiredOnly) - 1) +
                             R"(, "theme": "Neon", "key_display_format": "", "interpolation_extra": 1})";
    const auto settings = json::from_json<SettingsState>(text);
    ASSERT_TRUE(settings.ok()) << settings.error();
    // The theme is not held against a list of names, and interpolation_extra is an unknown key
    // that leaves interpolation alone.
    EXPECT_EQ(settings->theme, "Neon");
    EXPECT_EQ(settings->interpolation, "cubic");
}

TEST(SettingsJson, WrittenSettingsHoldEveryKeyAndReadBack) {
    SettingsState settings = default_settings();
    settings.output_device = "Speakers";
    settings.recent_projects = {"/home/u/Music/Velmora/Song", "/tmp/B"};
    settings.browser_folders = {"/samples"};
    MidiDeviceConfig device = default_midi_device_config();
    device.profile = MidiDeviceProfile::PadController;
    device.input_port = "Pads";
    device.midi_channel = 10;
    settings.midi_devices = {device};
    const std::string written = json::to_json(settings);
    // These are the 22 fields. The line break and two-space indent tie each match to a top-level
    // key, so one inside a MIDI device does not count.
    for (const char* key : {"output_device", "input_device", "buffer_size", "sample_rate", "interpolation", "midi_input",
                            "theme", "key_display_format", "triple_buffer", "safe_underruns", "adaptive_buffer",
                            "smart_disable_plugins", "smart_suspend_tracks", "recent_projects", "autosave_minutes",
                            "load_last_project", "play_startup_sound", "browser_folders", "show_clip_labels",
                            "midi_devices", "wallpaper_path", "wallpaper_opacity"}) {
        EXPECT_NE(written.find(std::string("\n  \"") + key + "\": "), std::string::npos) << key;
    }
    // Profiles are written in lower case with underscores, not as the enumerator is spelled.
    EXPECT_NE(written.find("\"profile\": \"pad_controller\""), std::string::npos);
    const auto back = json::from_json<SettingsState>(written);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, settings);
}

}  // namespace
}  // namespace velmora
