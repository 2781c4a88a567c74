/*
 * Pins approx_equal to an absolute tolerance of 0.01 that includes the limit itself, gives the
 * same answer in either argument order and refuses NaN.
 */
#include "app/model/float_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

TEST(ApproxEqualTest, ToleranceIsOneHundredthInclusive) {
    struct Case {
        float a;
        float b;
        bool equal;
    };
    // The next 32-bit float above 0.01, so the limit is fixed to a single representable step.
    const float just_over = std::nextafter(0.01f, 1.0f);
    const Case cases[] = {
        {1.5f, 1.5f, true},
        {0.25f, 0.26f, true},     // 32-bit difference lies just below 0.01
        {0.25f, 0.2601f, false},
        {0.0f, 0.01f, true},      // exactly the tolerance
        {0.0f, just_over, false},  // one step past it
        {-0.005f, 0.005f, true},   // across zero
        {-4.0f, -4.02f, false},
        {16.0f, 16.005f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(approx_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // Swapping the arguments catches a difference taken without its absolute value.
        EXPECT_EQ(approx_equal(c.b, c.a), c.equal) << c.b << " vs " << c.a << " (swapped)";
    }
}

TEST(ApproxEqualTest, NaNIsNeverEqual) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The difference of two NaNs is NaN, which is not within any tolerance.
    EXPECT_FALSE(approx_equal(nan, nan));
    EXPECT_FALSE(approx_equal(nan, 0.0f));
    EXPECT_FALSE(approx_equal(0.0f, nan));
    EXPECT_FALSE(approx_equal(1.0f, -nan));
}

}  // namespace
}  // namespace velmora
