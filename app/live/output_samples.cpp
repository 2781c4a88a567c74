/*
 * Converts float samples by way of the signed 16-bit form, from which the unsigned one is derived.
 */
#include "app/live/output_samples.h"

#include <cmath>

namespace velmora {

float limit_output_sample(float sample) {
    if (std::isnan(sample)) return 0.0f;
    return sample < -1.0f ? -1.0f : (sample > 1.0f ? 1.0f : sample);
}

std::int16_t to_int16_sample(float sample) {
    if (std::isnan(sample)) return 0;
    const float scaled = sample * 32768.0f;
    // 1.0 scales to 32768, one more than the type holds, so it ends at 32767.
    const float limited = scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled);
    return static_cast<std::int16_t>(limited);  // the cast truncates toward zero
}

std::uint16_t to_uint16_sample(float sample) {
    // -32768 maps to 0 and 32767 to 65535.
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(to_int16_sample(sample)) + 32768);
}

}  // namespace velmora
