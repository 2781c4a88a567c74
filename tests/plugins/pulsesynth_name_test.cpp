/*
 * Checks that is_pulsesynth_name finds the unbroken word in any letter case, in file or folder
 * names with either path separator, but not when a space or underscore splits it.
 */
#include "app/plugins/pulsesynth_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

TEST(PulseSynthName, IsFoundAnywhereIgnoringCase) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"PULSESYNTH.clap", true},
        {"C:\\x\\pulsesynth_v2\\a.vst3", true},
        {"synths\\PulseSynth\\PulseSynth.vst3", true},
        {"synths/PulseSynth/PulseSynth.vst3", true},
        {"Pulse Synth", false},
        {"Pulse_Synth.vst3", false},
        {"", false},
    };
    // Printing the text shows which row failed.
    for (const auto& [text, expected] : cases) EXPECT_EQ(is_pulsesynth_name(text), expected) << text;
}

}  // namespace
}  // namespace velmora
