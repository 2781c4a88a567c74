// Pitch and time factor of audio clips: what the schedule, the arranger and
// the waveform drawing all use.

#include "app/model/clip_pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace velmora {
namespace {

using Key = std::optional<std::uint8_t>;

// The shift is target minus source, folded by octaves into the range -6 to 5. For target 0 and
// source 9 the difference of -9 becomes 3, and for 7 and 0 it becomes -5. A tritone lands on -6
// from either side.
TEST(KeyShiftTest, TakesTheSmallestMoveAndATritoneGoesDown) {
    struct Case {
        Key target;
        Key source;
        float shift;
    };
    // In the last row 255 is 21 octaves plus 3, so it matches source 3 and nothing shifts. A
    // missing target or source also means no shift.
    const Case cases[] = {
        {0, 9, 3.0f},  {9, 0, -3.0f},  {7, 0, -5.0f}, {5, 0, 5.0f},         {6, 0, -6.0f},
        {0, 6, -6.0f}, {11, 0, -1.0f}, {14, 2, 0.0f}, {2, 2, 0.0f},         {0, 11, 1.0f},
        // Key numbers above 11 count by pitch class.
        {255, 3, 0.0f}, {std::nullopt, 3, 0.0f}, {3, std::nullopt, 0.0f}, {std::nullopt, std::nullopt, 0.0f},
    };
    for (const Case& c : cases) {
        // The cast to int makes the key print as a number, since a std::uint8_t would print as a
        // character; -1 stands for a missing key.
        SCOPED_TRACE(::testing::Message() << "target " << (c.target ? int(*c.target) : -1) << " source "
                                          << (c.source ? int(*c.source) : -1));
        EXPECT_EQ(key_shift_semitones(c.target, c.source), c.shift);
    }
}

// The base pitch is 2 semitones plus 50 cents, 2.5, and the key shift is added to it. Moving
// source 0 to project key 7 adds -5 and gives -2.5. With clip key 5 the clip's key wins over the
// project's, adds 5 and gives 7.5.
TEST(EffectiveClipPitchTest, AddsTranspositionFineTuneAndTheKeyShift) {
    struct Case {
        const char* what;
        Key audio_key;
        Key audio_key_source;
        Key project_key;
        float pitch;
    };
    const Case cases[] = {
        // The clip's own key is both target and source: no shift.
        {"key without source", 2, std::nullopt, 9, 2.5f},
        {"source to the project key", std::nullopt, 0, 7, -2.5f},
        {"source without any target", std::nullopt, 0, std::nullopt, 2.5f},
        {"source to the clip's key", 5, 0, 7, 7.5f},
        {"no keys", std::nullopt, std::nullopt, 7, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip clip;
        clip.audio_pitch_semitones = 2.0f;
        clip.audio_fine_pitch_cents = 50.0f;
        clip.audio_key = c.audio_key;
        clip.audio_key_minor = true;  // plays no part
        clip.audio_key_source = c.audio_key_source;
        EXPECT_FLOAT_EQ(effective_clip_pitch_in(clip, c.project_key), c.pitch);
    }
}

// In Speed mode the factor is the multiplier times 2^(-pitch / 12), so 12 semitones up halve the
// length. The other modes ignore pitch. The result is never below 0.01: 120 semitones would give
// about 0.001, and zero, negative and NaN multipliers end at the same floor.
TEST(EffectiveTimeFactorTest, SpeedModeTurnsPitchIntoSpeedOthersKeepTheMultiplier) {
    struct Case {
        AudioStretchMode mode;
        float time_mul;
        float pitch;
        float factor;
    };
    const Case cases[] = {
        {AudioStretchMode::Speed, 1.0f, 12.0f, 0.5f},
        {AudioStretchMode::Speed, 1.0f, -12.0f, 2.0f},
        {AudioStretchMode::Speed, 1.0f, 120.0f, 0.01f},
        {AudioStretchMode::Speed, 1.5f, 0.0f, 1.5f},
        {AudioStretchMode::Speed, 0.0f, 0.0f, 0.01f},
        {AudioStretchMode::Stretch, 1.0f, 12.0f, 1.0f},
        {AudioStretchMode::StretchFormant, 2.0f, -7.0f, 2.0f},
        {AudioStretchMode::StretchNeutral, 0.0f, 0.0f, 0.01f},
        {AudioStretchMode::StretchVocal, -3.0f, 5.0f, 0.01f},
        {AudioStretchMode::Stretch, NAN, 0.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " x" << c.time_mul << " at " << c.pitch);
        Clip clip;
        clip.audio_stretch_mode = c.mode;
        clip.audio_time_mul = c.time_mul;
        EXPECT_FLOAT_EQ(effective_time_factor(clip, c.pitch), c.factor);
    }
}

}  // namespace
}  // namespace velmora
