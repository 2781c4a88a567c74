/*
 * Checks the mapping from program numbers to instrument families and the voice values that belong
 * to a family. Programs fall into families in blocks of eight, and a family then selects its
 * voice, so the enum numbers, the block edges and the voice values are pinned down separately.
 * Voices are flattened into arrays to compare many values at once, and the comparison is exact,
 * without a tolerance.
 */
#include "app/model/gm_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace velmora {
namespace {

// The order matters: the first seven values are the tone, which the row test reads by index, and
// the last four are the modulation.
std::array<float, 11> values_of(const GmVoice& v) {
    return {v.gain,         v.attack,         v.decay,        v.sustain,       v.release,       v.cutoff,
            v.resonance,    v.vibrato_rate,   v.vibrato_amount, v.tremolo_rate, v.tremolo_amount};
}

TEST(GmFamilyTest, FamiliesAreNumberedInStandardOrder) {
    EXPECT_EQ(static_cast<int>(GmFamily::Piano), 0);
    EXPECT_EQ(static_cast<int>(GmFamily::Brass), 7);
    EXPECT_EQ(static_cast<int>(GmFamily::SynthPad), 11);
    EXPECT_EQ(static_cast<int>(GmFamily::SoundEffects), 15);
}

TEST(GmFamilyTest, ProgramFamilyAtBlockBoundaries) {
    struct Case {
        std::uint8_t program;
        GmFamily family;
    };
    // The family is the program divided by 8, rounded down: 88 gives 11, 119 gives 14 and 120
    // gives 15. From 128 on the division gives 16 or more, past the last family, so the result is
    // held at 15.
    const Case cases[] = {
        {0, GmFamily::Piano},          {7, GmFamily::Piano},
        {8, GmFamily::ChromaticPercussion}, {15, GmFamily::ChromaticPercussion},
        {16, GmFamily::Organ},         {88, GmFamily::SynthPad},
        {111, GmFamily::Ethnic},       {112, GmFamily::Percussive},
        {119, GmFamily::Percussive},   {120, GmFamily::SoundEffects},
        {127, GmFamily::SoundEffects},
        // Past the General MIDI range: still a family, never a bad enum value.
        {128, GmFamily::SoundEffects}, {136, GmFamily::SoundEffects},
        {255, GmFamily::SoundEffects},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gm_program_family(c.program), c.family) << "program " << int(c.program);
    }
}

TEST(GmVoiceTest, SynthPadVoiceMatchesTable) {
    const std::array<float, 11> expected = {0.75f, 0.6f, 0.45f, 0.8f, 0.8f, 0.5f, 0.25f, 0.35f, 0.25f, 0.3f, 0.2f};
    EXPECT_EQ(values_of(gm_family_voice(GmFamily::SynthPad)), expected);
}

TEST(GmVoiceTest, FirstLastAndNeighbouringRowsAreNotShifted) {
    // Strings and Ensemble differ only in attack, so a swapped or shifted row
    // shows up here.
    struct Case {
        GmFamily family;
        std::array<float, 7> tone;  // gain .. resonance
    };
    const Case cases[] = {
        {GmFamily::Piano, {0.85f, 0.12f, 0.35f, 0.6f, 0.35f, 0.55f, 0.25f}},
        {GmFamily::Bass, {0.85f, 0.03f, 0.25f, 0.45f, 0.2f, 0.35f, 0.2f}},
        {GmFamily::Strings, {0.8f, 0.45f, 0.4f, 0.75f, 0.7f, 0.55f, 0.3f}},
        {GmFamily::Ensemble, {0.8f, 0.35f, 0.4f, 0.75f, 0.7f, 0.55f, 0.3f}},
        {GmFamily::SynthEffects, {0.75f, 0.3f, 0.4f, 0.65f, 0.7f, 0.7f, 0.6f}},
        {GmFamily::SoundEffects, {0.7f, 0.25f, 0.35f, 0.6f, 0.8f, 0.7f, 0.5f}},
    };
    for (const Case& c : cases) {
        const auto values = values_of(gm_family_voice(c.family));
        // Stops after the tone values. The modulation is the same in each family and could not
        // reveal a shifted row.
        for (std::size_t i = 0; i < c.tone.size(); ++i) {
            EXPECT_EQ(values[i], c.tone[i]) << "family " << int(c.family) << " value " << i;
        }
    }
}

TEST(GmVoiceTest, ModulationIsTheSameForEveryFamily) {
    for (int f = 0; f <= static_cast<int>(GmFamily::SoundEffects); ++f) {
        // The cast relies on the families being numbered from 0 to 15 without gaps.
        const GmVoice v = gm_family_voice(static_cast<GmFamily>(f));
        EXPECT_EQ(v.vibrato_rate, 0.35f) << "family " << f;
        EXPECT_EQ(v.vibrato_amount, 0.25f) << "family " << f;
        EXPECT_EQ(v.tremolo_rate, 0.3f) << "family " << f;
        EXPECT_EQ(v.tremolo_amount, 0.2f) << "family " << f;
    }
}

}  // namespace
}  // namespace velmora
