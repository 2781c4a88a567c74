#include "app/mix/beat_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

TEST(BeatsToSamplesTest, ConvertsAtTheTempoAndRate) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        float beats;
        float tempo;
        std::uint32_t rate;
        std::uint64_t samples;
    };
    const Case cases[] = {
        {1.0f, 120.0f, 48000, 24000},
        {4.0f, 120.0f, 48000, 96000},
        {0.5f, 120.0f, 48000, 12000},
        // A tempo below 1 counts as 1.
        {1.0f, 0.0f, 48000, 2880000},
        {1.0f, -30.0f, 48000, 2880000},
        {1.0f, NAN, 48000, 2880000},
        // Before the timeline's start there is only sample 0.
        {-2.0f, 120.0f, 48000, 0},
        {-0.0001f, 120.0f, 48000, 0},
        {NAN, 120.0f, 48000, 0},
        // Rounded half away from zero (2 samples per beat).
        {0.25f, 60.0f, 2, 1},
        {0.75f, 60.0f, 2, 2},
        {0.2f, 60.0f, 2, 0},
        // Computed in doubles: float arithmetic would lose these samples.
        {1000000.0f, 97.0f, 44100, 27278350515},
        {1e30f, 120.0f, 48000, kMax},
        {INFINITY, 120.0f, 48000, kMax},
        {3.0f, 120.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beats << " beats at " << c.tempo << " BPM, " << c.rate << " Hz");
        EXPECT_EQ(beats_to_samples(c.beats, c.tempo, c.rate), c.samples);
    }
}

}  // namespace
}  // namespace velmora
