#include "app/model/float_compare.h"

#include <cmath>

namespace velmora {

namespace {
constexpr float kTolerance = 0.01f;
}  // namespace

bool approx_equal(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    // Kept in a float on purpose: the result must match what a 32-bit
    // subtraction gives, not a wider intermediate.
    const float difference = a - b;
    return std::fabs(difference) <= kTolerance;
}

}  // namespace velmora
