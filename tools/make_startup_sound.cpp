// Synthesises the start-up sound and writes it as a C++ source that holds the
// WAV file's bytes, which the application compiles in.
//
// The sound: a chord on the harmonics of A2, heard softly for 0.2 s, swelling
// to its peak of 0.507 at 0.6 s, easing off until 1.25 s and then fading
// steadily to silence at 1.714 s. Both channels play the same chord with the
// inner voices weighted differently, so the two sides differ a little.
// Stereo, 48000 Hz, 32-bit float: RIFF, a JUNK chunk, "fmt " (IEEE float)
// and "data".

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/wav_bytes.h"

namespace {

using namespace velmora::tools;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 82285;
constexpr double kPeak = 0.507;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRoot = 110.0;  // the chord's partials are its harmonics 2 to 5

// One weight per harmonic 2, 3, 4, 5 of the root, per channel.
constexpr std::array<double, 4> kLeftWeights = {1.0, 0.55, 0.40, 0.30};
constexpr std::array<double, 4> kRightWeights = {1.0, 0.40, 0.55, 0.30};

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// The level over time, at most kPeak.
double envelope(double t) {
    constexpr double kSoft = 0.18;
    constexpr double kEased = 0.42;
    constexpr double kFall = 10.0;  // per second
    const double end = static_cast<double>(kFrames) / kRate;
    double level = 0.0;
    if (t < 0.2) {
        level = kSoft * std::min(t / 0.005, 1.0);
    } else if (t < 0.6) {
        level = kSoft + (kPeak - kSoft) * smoothstep((t - 0.2) / 0.4);
    } else if (t < 1.25) {
        level = kPeak - (kPeak - kEased) * (t - 0.6) / 0.65;
    } else {
        level = kEased * std::exp(-kFall * (t - 1.25));
    }
    // The last 10 ms close on silence.
    return level * std::min((end - t) / 0.010, 1.0);
}

double chord(const std::array<double, 4>& weights, double t) {
    double sum = 0.0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        sum += weights[k] * std::sin(2.0 * kPi * kRoot * static_cast<double>(k + 2) * t + 0.7 * static_cast<double>(k));
    }
    return sum;
}

// The chord's largest magnitude over a whole second (many of its periods).
double chord_peak(const std::array<double, 4>& weights) {
    double peak = 0.0;
    for (std::uint32_t n = 0; n < kRate; ++n) peak = std::max(peak, std::fabs(chord(weights, double(n) / kRate)));
    return peak;
}

std::vector<float> synthesise() {
    const double left_peak = chord_peak(kLeftWeights);
    const double right_peak = chord_peak(kRightWeights);
    std::vector<double> samples(2 * std::size_t{kFrames});
    double largest = 0.0;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
        const double t = double(n) / kRate;
        const double level = envelope(t);
        samples[2 * n] = level * chord(kLeftWeights, t) / left_peak;
        samples[2 * n + 1] = level * chord(kRightWeights, t) / right_peak;
        largest = std::max({largest, std::fabs(samples[2 * n]), std::fabs(samples[2 * n + 1])});
    }
    // The sampled peak falls a hair short of the envelope's.
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i] * kPeak / largest);
    return out;
}

std::vector<std::uint8_t> wav_bytes(const std::vector<float>& samples) {
    constexpr std::uint32_t kJunkBytes = 28;
    constexpr std::uint16_t kChannels = 2;
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 4);
    std::vector<std::uint8_t> out;
    put_tag(out, "RIFF");
    put_u32(out, 4 + (8 + kJunkBytes) + (8 + 16) + (8 + data_bytes));
    put_tag(out, "WAVE");
    put_tag(out, "JUNK");
    put_u32(out, kJunkBytes);
    out.insert(out.end(), kJunkBytes, 0);
    put_format_chunk(out, 3, kChannels, kRate, 32);  // IEEE float
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (const float sample : samples) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        put_u32(out, bits);
    }
    return out;
}

// Through a temporary file, so a failed run leaves no half source behind.
bool write_source(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "// Written by the build (tools/make_startup_sound.cpp): the start-up sound's WAV bytes.\n"
           "#include \"app/live/startup_sound_wav.h\"\n\n"
           "namespace velmora {\n\nnamespace {\n\nconstexpr std::uint8_t kStartupSoundWav[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n\n}  // namespace\n\n"
           "std::span<const std::uint8_t> startup_sound_wav() { return kStartupSoundWav; }\n\n"
           "}  // namespace velmora\n";
    out.close();
    return out && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    if (!write_source(argv[1], wav_bytes(synthesise()))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
