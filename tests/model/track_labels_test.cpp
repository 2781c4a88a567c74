/*
 * Checks the fixed names shown for instrument programs, drum kits and automation lanes against
 * literal tables. The two program lookups treat unlisted numbers differently: an instrument number
 * past 127 gets the last name, while a drum program without a kit gets no name at all. Spot checks
 * fix the spelling, and loops over the number range catch entries that are missing, repeated or
 * extra. The lane lists are compared in order and then changed by the caller, to show that later
 * calls still return the defaults.
 */
#include "app/model/track_labels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

TEST(GmProgramNameTest, SpotChecksAcrossEveryFamily) {
    struct Case {
        std::uint8_t program;
        std::string_view name;
    };
    // First of each block of eight, plus names whose spelling is easy to get wrong.
    const Case cases[] = {
        {0, "Acoustic Grand Piano"},  {3, "Honky-tonk Piano"},
        {8, "Celesta"},               {16, "Drawbar Organ"},
        {24, "Acoustic Guitar (nylon)"}, {32, "Acoustic Bass"},
        {33, "Electric Bass (finger)"}, {40, "Violin"},
        {48, "String Ensemble 1"},    {56, "Trumpet"},
        {64, "Soprano Sax"},          {72, "Piccolo"},
        {80, "Lead 1 (square)"},      {87, "Lead 8 (bass + lead)"},
        {88, "Pad 1 (new age)"},      {96, "FX 1 (rain)"},
        {103, "FX 8 (sci-fi)"},       {104, "Sitar"},
        {109, "Bag pipe"},            {112, "Tinkle Bell"},
        {119, "Reverse Cymbal"},      {120, "Guitar Fret Noise"},
        {127, "Gunshot"},
    };
    for (const Case& c : cases) {
        // The cast to int makes a failure print the number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(gm_program_name(c.program), c.name) << "program " << int(c.program);
    }
}

TEST(GmProgramNameTest, AllNamesPresentAndDistinct) {
    // Catches a dropped or duplicated entry, which would shift or blank the tail.
    std::set<std::string_view> seen;
    // The set compares text, not addresses, so insert() reports false in .second when two programs
    // share a name, even if the strings are stored separately.
    for (int program = 0; program <= 127; ++program) {
        const std::string_view name = gm_program_name(static_cast<std::uint8_t>(program));
        EXPECT_FALSE(name.empty()) << "program " << program;
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name at program " << program << ": " << name;
    }
}

TEST(GmProgramNameTest, NumbersPastTheRangeClampToGunshot) {
    // 128 is the first number past the table and 255 the largest a byte can hold.
    for (int program : {128, 200, 255}) {
        EXPECT_EQ(gm_program_name(static_cast<std::uint8_t>(program)), "Gunshot") << "program " << program;
    }
}

TEST(DrumKitNameTest, EveryKit) {
    struct Case {
        std::uint8_t program;
        std::string_view name;
    };
    const Case cases[] = {
        {0, "Standard Kit"},   {8, "Room Kit"},    {16, "Power Kit"},     {24, "Electronic Kit"},
        {25, "TR-808 Kit"},    {32, "Jazz Kit"},   {40, "Brush Kit"},     {48, "Orchestra Kit"},
        {56, "Sound FX Kit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drum_kit_name(c.program), c.name) << "program " << int(c.program);
    }
}

TEST(DrumKitNameTest, OtherProgramsHaveNoKit) {
    // Mostly direct neighbours of real kits, such as 7 and 9 around 8. They must give no value
    // rather than the nearest kit.
    for (int program : {1, 7, 9, 23, 26, 57, 127, 128, 255}) {
        EXPECT_EQ(drum_kit_name(static_cast<std::uint8_t>(program)), std::nullopt) << "program " << program;
    }
    int named = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. Together with EveryKit, a count of 9 means that no program outside that table has
    // a kit.
    for (int program = 0; program <= 255; ++program) {
        if (drum_kit_name(static_cast<std::uint8_t>(program))) ++named;
    }
    EXPECT_EQ(named, 9);
}

TEST(DefaultLaneNamesTest, ContentsInOrder) {
    EXPECT_EQ(default_cc_lane_names(),
              (std::vector<std::string>{"CC1 Modwheel", "CC7 Volume", "CC10 Pan", "CC11 Expression", "CC64 Sustain"}));
    EXPECT_EQ(default_param_lane_names(),
              (std::vector<std::string>{"Gain", "Cutoff", "Resonance", "Attack", "Release"}));
}

TEST(DefaultLaneNamesTest, EachCallGivesATrackItsOwnList) {
    // One entry is renamed and one added, so a change that leaked into the defaults would show up
    // either as "Renamed" or as a size of 6.
    std::vector<std::string> first_track = default_cc_lane_names();
    first_track[0] = "Renamed";
    first_track.push_back("Extra");
    EXPECT_EQ(default_cc_lane_names().size(), 5u);
    EXPECT_EQ(default_cc_lane_names()[0], "CC1 Modwheel");

    std::vector<std::string> other_track = default_param_lane_names();
    other_track.clear();
    EXPECT_EQ(default_param_lane_names().size(), 5u);
    EXPECT_EQ(default_param_lane_names()[0], "Gain");
}

}  // namespace
}  // namespace velmora
