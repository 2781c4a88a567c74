#pragma once
// Tolerant comparison of beat positions: positions reach us through float
// arithmetic (snapping, tempo maths, JSON round trips), so exact equality
// would miss clips and sections that the user sees as lined up.

namespace velmora {

// True when |a - b|, computed in 32-bit float, is at most 0.01f (inclusive).
// False when either value is NaN.
bool approx_equal(float a, float b);

}  // namespace velmora
