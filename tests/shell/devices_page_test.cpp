// The Devices page without a window: the entries it adds and removes, and
// its drop-downs' choices and labels.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/shell/devices_page.h"

namespace velmora {
namespace {

// Finds the kDeviceAddButtons entry with this label and returns a reference into that table. An
// unknown label throws, so a changed caption stops the test instead of adding the wrong kind of
// device.
const DeviceAddButton& button(std::string_view label) {
    for (const DeviceAddButton& b : kDeviceAddButtons) {
        if (b.label == label) return b;
    }
    throw std::invalid_argument("no such button");
}

TEST(DevicesPage, AddedEntriesAreNamedAfterTheirPlaceInTheList) {
    // The number in a name is the length of the list after the addition, not a count per kind: the
    // first APC is the third entry, hence "APC 3".
    std::vector<MidiDeviceConfig> devices;
    add_midi_device(devices, button("Add Keyboard"));
    add_midi_device(devices, button("Add Launchpad"));
    add_midi_device(devices, button("Add APC"));
    add_midi_device(devices, button("Add Generic"));
    std::vector<std::pair<std::string, MidiDeviceProfile>> added;
    for (const MidiDeviceConfig& d : devices) added.emplace_back(d.name, d.profile);
    EXPECT_EQ(added, (std::vector<std::pair<std::string, MidiDeviceProfile>>{
                         {"Keyboard 1", MidiDeviceProfile::Keyboard},
                         {"Launchpad 2", MidiDeviceProfile::Launchpad},
                         {"APC 3", MidiDeviceProfile::Apc},
                         {"Controller 4", MidiDeviceProfile::Generic}}));
    // Everything else is the defaults: enabled, no ports, any channel.
    MidiDeviceConfig expected = default_midi_device_config();
    // Comparing the whole struct also catches a button that changes some field besides name and
    // profile.
    expected.name = "APC 3";
    expected.profile = MidiDeviceProfile::Apc;
    EXPECT_EQ(devices[2], expected);

    // After a removal the next number can repeat a name in the list.
    remove_marked_device(devices, 0);
    // Neither no mark nor an index past the end may remove anything: four entries less the one at
    // index 0 leaves three.
    remove_marked_device(devices, std::nullopt);
    remove_marked_device(devices, 7);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Launchpad 2");
    add_midi_device(devices, button("Add Keyboard"));
    add_midi_device(devices, button("Add Keyboard"));
    // Three entries remain, so the next number is 4, although "Controller 4" is still at index 2.
    EXPECT_EQ(devices[3].name, "Keyboard 4");
    EXPECT_EQ(devices[4].name, "Keyboard 5");
}

TEST(DevicesPage, PortDropDownsOfferNoneThenEveryPort) {
    // No ports on the computer: the list is the single "Default".
    const std::vector<PortChoice> choices = port_choices({"Default"}, "");
    // "None" goes in front, so one port gives two choices and port n sits at index n + 1.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].label, "None");
    EXPECT_EQ(choices[0].port, "");
    EXPECT_EQ(choices[1].label, "Default");
    EXPECT_EQ(choices[1].port, "Default");
    EXPECT_FALSE(choices[1].current);

    const std::vector<PortChoice> marked = port_choices({"a:out", "b:out"}, "b:out");
    // "b:out" is port 1, so its mark belongs on choice 2.
    EXPECT_FALSE(marked[1].current);
    EXPECT_TRUE(marked[2].current);

    EXPECT_EQ(port_choice_label(""), "None");
    // A port name of nothing but spaces reads as no port.
    EXPECT_EQ(port_choice_label("  "), "None");
    EXPECT_EQ(port_choice_label("b:out"), "b:out");
}

TEST(DevicesPage, ChannelDropDownOffersAnyChannelThenOneToSixteen) {
    const std::vector<ChannelChoice> choices = channel_choices();
    // "Any" takes index 0 and sixteen channels follow, so an index equals its channel number.
    ASSERT_EQ(choices.size(), 17u);
    EXPECT_EQ(choices.front().label, "Any MIDI Channel");
    EXPECT_EQ(choices.front().channel, 0);
    EXPECT_EQ(choices[10].label, "Channel 10");
    EXPECT_EQ(choices.back().label, "Channel 16");
    EXPECT_EQ(choices.back().channel, 16);
}

}  // namespace
}  // namespace velmora
