/*
 * Checks how a MIDI device configuration is read from JSON, which name is shown for it and when it
 * counts as active. Absent keys take defaults, while an unknown profile name fails the read. Name
 * and port are both judged by whether they hold more than blanks.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/midi_device.h"

namespace velmora {
namespace {

// The fields are also compared with literal values, so a change to the defaults is noticed even
// though both sides of the first comparison would change together.
TEST(MidiDeviceJson, EmptyObjectReadsAsDefaultDevice) {
    const auto config = json::from_json<MidiDeviceConfig>("{}");
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(*config, default_midi_device_config());
    EXPECT_TRUE(config->enabled);
    EXPECT_EQ(config->profile, MidiDeviceProfile::Keyboard);
    EXPECT_EQ(config->midi_channel, 0);
}

// Profile names must match exactly: a hyphen for the underscore or a capital letter makes the read
// fail instead of falling back to the default.
TEST(MidiDeviceJson, ProfilesUseLowerCaseNames) {
    EXPECT_EQ(json::from_json<MidiDeviceConfig>(R"({"profile": "pad_controller"})")->profile,
              MidiDeviceProfile::PadController);
    EXPECT_FALSE(json::from_json<MidiDeviceConfig>(R"({"profile": "pad-controller"})").ok());
    EXPECT_FALSE(json::from_json<MidiDeviceConfig>(R"({"profile": "Keyboard"})").ok());
    // A channel no message can match still reads.
    EXPECT_EQ(json::from_json<MidiDeviceConfig>(R"({"midi_channel": 17})")->midi_channel, 17);
    EXPECT_EQ(midi_device_profile_label(MidiDeviceProfile::Generic), "Generic MIDI");
    EXPECT_EQ(midi_device_profile_label(MidiDeviceProfile::Apc), "APC");
}

// A name of blanks counts as empty, but a name that is used is shown untrimmed: " Keys " keeps its
// spaces.
TEST(MidiDeviceJson, DisplayNameFallsBackToPortThenProfile) {
    const struct {
        const char* name;
        const char* port;
        MidiDeviceProfile profile;
        const char* shown;
    } cases[] = {
        {"My Keys", "Port A", MidiDeviceProfile::Keyboard, "My Keys"},
        {"  ", "Port A", MidiDeviceProfile::Keyboard, "Port A"},
        {" Keys ", "", MidiDeviceProfile::Keyboard, " Keys "},
        {"", " ", MidiDeviceProfile::Generic, "Generic MIDI"},
        {"", "", MidiDeviceProfile::ControlSurface, "Control Surface"},
    };
    for (const auto& c : cases) {
        MidiDeviceConfig config;
        config.name = c.name;
        config.input_port = c.port;
        config.profile = c.profile;
        EXPECT_EQ(midi_device_display_name(config), c.shown);
    }
}

TEST(MidiDeviceJson, ActiveNeedsEnabledAndAPort) {
    MidiDeviceConfig config;
    config.input_port = "   ";
    EXPECT_FALSE(midi_device_is_active(config));
    // Enabled is true by default, so the port alone turns the device active here.
    config.input_port = "Keys";
    EXPECT_TRUE(midi_device_is_active(config));
    config.enabled = false;
    EXPECT_FALSE(midi_device_is_active(config));
}

}  // namespace
}  // namespace velmora
