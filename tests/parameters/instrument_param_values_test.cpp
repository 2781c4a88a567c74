// The stored list as the parameter rows edit it: the program parameter and
// its General MIDI choice, values fitted to the names, Randomize's values
// and the slider's accent shades.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/parameters/accent_shades.h"
#include "app/parameters/instrument_param_values.h"

namespace velmora {
namespace {

StoredParam named(const char* name, std::optional<std::uint32_t> id = {}, std::optional<float> value = {}) {
    return StoredParam{.name = name, .id = id, .value = value};
}

TEST(ProgramParam, ValueAndProgramConvertAsTheComboShowsThem) {
    struct Case {
        float value;
        std::uint8_t program;
        const char* label;
    };
    const Case cases[] = {
        {0.5f, 64, "065 Soprano Sax"},  // 63.5 rounds away from zero
        {0.0f, 0, "001 Acoustic Grand Piano"},
        {1.0f, 127, "128 Gunshot"},
        {2.0f, 127, "128 Gunshot"},
        {-1.0f, 0, "001 Acoustic Grand Piano"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "001 Acoustic Grand Piano"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(program_from_value(c.value), c.program) << c.value;
        EXPECT_EQ(program_label(program_from_value(c.value)), c.label) << c.value;
    }
    EXPECT_EQ(value_from_program(0), 0.0f);
    EXPECT_EQ(value_from_program(127), 1.0f);
}

TEST(ProgramParam, OnlyTheFirstNamedProgramOrPresetDrivesTheCombo) {
    EXPECT_EQ(program_param_row({named("Cutoff"), named("Preset A"), named("preset b")}), 1u);
    EXPECT_EQ(program_param_row({named("PROGRAM"), named("Preset")}), 0u);
    // "patch" names no program here.
    EXPECT_EQ(program_param_row({named("Patch"), named("Level")}), std::nullopt);
    EXPECT_FALSE(program_param_row({StoredParam{.name = {}, .id = 4, .value = 0.5f}}));
}

TEST(FitValuesToNames, ValuesTakeTheLengthOfTheNames) {
    // Longer: the values past the names go, and parameters left empty too.
    std::vector<StoredParam> longer{named("A", 1, 0.25f), StoredParam{.name = {}, .id = 2, .value = 0.5f},
                                    StoredParam{.name = {}, .id = {}, .value = 0.75f}};
    EXPECT_TRUE(fit_values_to_names(longer));
    EXPECT_EQ(longer, (std::vector<StoredParam>{named("A", 1, 0.25f), StoredParam{.name = {}, .id = 2, .value = {}}}));

    // Shorter: padded with 0.
    std::vector<StoredParam> shorter{named("A", 1, 0.25f), named("B", 2), named("C")};
    EXPECT_TRUE(fit_values_to_names(shorter));
    EXPECT_EQ(shorter, (std::vector<StoredParam>{named("A", 1, 0.25f), named("B", 2, 0.0f), named("C", {}, 0.0f)}));

    EXPECT_FALSE(fit_values_to_names(shorter));
}

TEST(Randomize, XorshiftGivesTheWrittenSequenceAsUnitValues) {
    // One step from 1: x ^= x << 13 gives 8193, x ^= x >> 7 gives 8257,
    // x ^= x << 17 gives 1082269761.
    const std::vector<float> values = xorshift_values(1, 200);
    ASSERT_EQ(values.size(), 200u);
    EXPECT_EQ(values[0], static_cast<float>(1082269761.0 * 0x1p-64));
    for (const float value : values) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_EQ(xorshift_values(42, 5), xorshift_values(42, 5));
    EXPECT_NE(xorshift_values(42, 5), xorshift_values(43, 5));
}

TEST(AccentShades, AllFourChannelsScaleInLinearLight) {
    const SliderShades shades = slider_shades(opaque(255, 255, 255));
    // Alpha scales too: the hovered fill of an opaque accent is half covered.
    EXPECT_EQ(shades.hovered.a, 128);
    EXPECT_EQ(shades.resting.a, 89);
    EXPECT_EQ(shades.dragged.a, 204);
    // Half the light of white is sRGB 188, not 128.
    EXPECT_EQ(shades.hovered.r, 188);
    EXPECT_EQ(scale_accent(opaque(0, 0, 0), 0.5f), (Rgba8{0, 0, 0, 128}));
}

}  // namespace
}  // namespace velmora
