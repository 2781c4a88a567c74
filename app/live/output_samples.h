#pragma once
// The output device's sample formats: the last limit of a float sample, its
// conversion to the 16-bit formats, and each format's silence.

#include <cstddef>
#include <cstdint>

namespace velmora {

// The samples a device takes. The system's devices are played as 32-bit
// float when they offer it, else signed 16-bit; a device offering neither
// cannot be played.
enum class DeviceSampleFormat { Float32, Int16, UInt16, Unsupported };

inline std::size_t sample_bytes(DeviceSampleFormat format) {
    switch (format) {
        case DeviceSampleFormat::Float32: return 4;
        case DeviceSampleFormat::Int16:
        case DeviceSampleFormat::UInt16: return 2;
        case DeviceSampleFormat::Unsupported: return 0;
    }
    return 0;
}

// The sample limited to -1..1. NaN, which passes every comparison, becomes
// silence instead of reaching the device (a 16-bit conversion of it is
// undefined, and a float device may play it as a full-scale burst).
float limit_output_sample(float sample);

// sample × 32768, limited to -32768..32767, then truncated toward zero; NaN gives 0.
std::int16_t to_int16_sample(float sample);
// The signed value plus 32768.
std::uint16_t to_uint16_sample(float sample);

// What each format writes for a silent block. Unsigned silence is 32767,
// one step below a converted 0.0 (32768); its peak meters as 1/65535.
inline constexpr float kFloatSilence = 0.0f;
inline constexpr std::int16_t kInt16Silence = 0;
inline constexpr std::uint16_t kUInt16Silence = 32767;

}  // namespace velmora
