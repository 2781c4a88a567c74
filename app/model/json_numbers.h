#pragma once
// Shortest decimal text of floating-point values: plain notation for
// everyday magnitudes ("0.1", "120.0"), exponent notation for very large or
// very small ones ("1e20", "1.5e-7"). The text always reads back as the same
// value and always shows that it is a float.

#include <string>

namespace velmora::json {

// For 32-bit values as written into files. Requires a finite value.
std::string format_f32(float value);
// For 64-bit values as shown in reader messages.
std::string format_f64(double value);

}  // namespace velmora::json
