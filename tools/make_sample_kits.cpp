// Synthesises the demo project's sample kits: for each kit of the demo table
// a folder named after it, holding its samples as mono 16-bit 48 kHz WAV
// files, each pitched at its root note.
//
// Usage: velmora_make_sample_kits <kits folder>
//
// Every build runs this, so a deleted or damaged kit comes back; a file whose
// bytes are already right is left untouched (the sounds are deterministic),
// and a new file replaces the old one through a rename, so a program playing
// the kit never reads half a file. Other files in the folders are left alone.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/demo_sample_kits.h"
#include "tools/wav_bytes.h"

namespace {

namespace fs = std::filesystem;
using velmora::DemoKitSample;
using velmora::KitSound;
using namespace velmora::tools;

constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPeak = 0.8;
// A pick may be played up to an octave above its root: partials stay below
// this so that they still fall under half the rate then.
constexpr double kHighestPartial = 11000.0;

double key_hz(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

std::size_t frames_of(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// White noise from a fixed seed, so every build writes the same bytes.
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Partials this far below the fundamental (60 dB) are left out: unheard
// in the mix, and the generation stays quick.
constexpr double kQuietestPartial = 0.001;

// A harmonic oscillator whose overtones fade each at its own pace: partial
// k starts at `level(k)` and falls by `brightness_fall` × (k - 1) per second
// (in nepers), so the tone darkens as it rings while its fundamental holds.
struct HarmonicVoice {
    double hz;
    double phase = 0.0;
    std::vector<double> levels;
    std::vector<double> falls;  // per-frame factors

    template <class Level>
    HarmonicVoice(double hz_, double brightness_fall, Level level) : hz(hz_) {
        for (int k = 1; k * hz <= kHighestPartial; ++k) {
            const bool heard = std::fabs(level(k)) >= kQuietestPartial * std::fabs(level(1));
            levels.push_back(heard ? level(k) : 0.0);
            falls.push_back(std::exp(-brightness_fall * (k - 1) / kRate));
        }
        // The recurrence needs every partial up to the last one heard.
        while (!levels.empty() && levels.back() == 0.0) {
            levels.pop_back();
            falls.pop_back();
        }
    }

    // sin(kθ) for every k by the Chebyshev recurrence: no sine per partial.
    double next() {
        const double twice_cos = 2.0 * std::cos(phase);
        double previous = 0.0;
        double current = std::sin(phase);
        double sum = 0.0;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            sum += levels[k] * current;
            levels[k] *= falls[k];
            const double following = twice_cos * current - previous;
            previous = current;
            current = following;
        }
        phase = std::fmod(phase + kTwoPi * hz / kRate, kTwoPi);
        return sum;
    }
};

double saw_level(int k) { return 1.0 / k; }

// A few detuned copies of one harmonic voice, summed.
std::vector<double> detuned_voices(double hz, double seconds, std::initializer_list<double> cents,
                                   double brightness_fall, double (*level)(int)) {
    std::vector<double> out(frames_of(seconds), 0.0);
    for (const double detune : cents) {
        HarmonicVoice voice(hz * std::exp2(detune / 1200.0), brightness_fall, level);
        for (double& sample : out) sample += voice.next();
    }
    return out;
}

// `seconds` of sound, frame by frame: `sound(seconds since the start)`.
template <class Sound>
std::vector<double> sound_for(double seconds, Sound sound) {
    std::vector<double> out(frames_of(seconds));
    for (std::size_t n = 0; n < out.size(); ++n) out[n] = sound(static_cast<double>(n) / kRate);
    return out;
}

// Multiplies each frame by `gain(seconds)`.
template <class Gain>
void shape(std::vector<double>& samples, Gain gain) {
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] *= gain(static_cast<double>(n) / kRate);
}

double rise(double t, double seconds) { return std::min(t / seconds, 1.0); }

std::vector<double> kick() {
    Noise noise;
    double phase = 0.0;
    return sound_for(0.5, [&](double t) {
        phase += kTwoPi * (45.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
        return std::sin(phase) * std::exp(-t / 0.16) + 0.3 * noise.next() * std::exp(-t / 0.002);
    });
}

std::vector<double> snare() {
    Noise noise;
    double last = 0.0;
    return sound_for(0.35, [&](double t) {
        const double white = noise.next();
        const double bright = white - last;  // the low end taken out
        last = white;
        return 0.6 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.06) +
               0.3 * std::sin(kTwoPi * 330.0 * t) * std::exp(-t / 0.04) + 0.5 * bright * std::exp(-t / 0.09);
    });
}

// Noise with its low and middle range taken out, ringing for `ring` seconds.
std::vector<double> hat(double seconds, double ring) {
    Noise noise;
    double last = 0.0;
    double before_last = 0.0;
    return sound_for(seconds, [&](double t) {
        const double white = noise.next();
        const double high = white - 2.0 * last + before_last;
        before_last = last;
        last = white;
        return high * std::exp(-t / ring);
    });
}

// Two slightly detuned saws that start bright and mellow as they ring.
std::vector<double> lead(double hz) {
    std::vector<double> out = detuned_voices(hz, 2.5, {-6.0, 6.0}, 0.5, saw_level);
    shape(out, [](double t) { return rise(t, 0.004) * (0.6 + 0.4 * std::exp(-t / 0.3)) * std::exp(-t / 3.5); });
    return out;
}

// Three detuned saws, dark, swelling in over 0.6 s.
std::vector<double> pad(double hz) {
    const auto dark_saw = [](int k) { return 1.0 / (k * (1.0 + k * k / 16.0)); };
    std::vector<double> out = detuned_voices(hz, 4.0, {-9.0, 0.0, 9.0}, 0.0, dark_saw);
    shape(out, [](double t) {
        const double swell = 0.5 - 0.5 * std::cos(3.14159265358979 * rise(t, 0.6));
        return swell * (1.0 + 0.08 * std::sin(kTwoPi * 0.7 * t));
    });
    return out;
}

// A round fundamental with a little of its next two harmonics, slightly
// saturated.
std::vector<double> bass(double hz) {
    const auto round = [](int k) { return k == 1 ? 1.0 : k <= 3 ? 0.35 / k : 0.0; };
    std::vector<double> out = detuned_voices(hz, 1.6, {0.0}, 1.5, round);
    shape(out, [](double t) { return rise(t, 0.003) * std::exp(-t / 0.9); });
    for (double& sample : out) sample = std::tanh(1.6 * sample);
    return out;
}

// Inharmonic partials, the higher ones dying first.
std::vector<double> bell(double hz) {
    struct Partial {
        double ratio, level, ring;
    };
    constexpr Partial kPartials[] = {{1.0, 1.0, 1.6}, {2.0, 0.35, 1.0}, {2.76, 0.5, 0.7}, {4.07, 0.25, 0.45},
                                     {5.4, 0.2, 0.3}};
    return sound_for(2.4, [&](double t) {
        double sum = 0.0;
        for (const Partial& partial : kPartials) {
            if (partial.ratio * hz > kHighestPartial) continue;
            sum += partial.level * std::sin(kTwoPi * partial.ratio * hz * t) * std::exp(-t / partial.ring);
        }
        return rise(t, 0.002) * sum;
    });
}

// A quarter-width pulse, plucked.
std::vector<double> pulse(double hz) {
    const auto quarter_pulse = [](int k) { return std::sin(3.14159265358979 * k * 0.25) / k; };
    std::vector<double> out = detuned_voices(hz, 1.2, {0.0}, 1.2, quarter_pulse);
    shape(out, [](double t) { return rise(t, 0.002) * std::exp(-t / 0.35); });
    return out;
}

std::vector<double> synthesise(const DemoKitSample& sample) {
    const double hz = key_hz(sample.root_note);
    switch (sample.sound) {
        case KitSound::Kick: return kick();
        case KitSound::Snare: return snare();
        case KitSound::ClosedHat: return hat(0.12, 0.025);
        case KitSound::OpenHat: return hat(0.6, 0.18);
        case KitSound::Lead: return lead(hz);
        case KitSound::Pad: return pad(hz);
        case KitSound::Bass: return bass(hz);
        case KitSound::Bell: return bell(hz);
        case KitSound::Pulse: return pulse(hz);
    }
    return {};
}

// Scaled to a common peak, the last 20 ms closing on silence.
std::vector<std::int16_t> to_pcm16(std::vector<double> samples) {
    const std::size_t fade = std::min(samples.size(), frames_of(0.02));
    for (std::size_t i = 0; i < fade; ++i) samples[samples.size() - 1 - i] *= static_cast<double>(i) / fade;
    double largest = 0.0;
    for (const double sample : samples) largest = std::max(largest, std::fabs(sample));
    const double scale = largest > 0.0 ? kPeak / largest : 0.0;
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(samples[i] * scale * 32767.0));
    }
    return out;
}

std::vector<std::uint8_t> wav_bytes(const std::vector<std::int16_t>& samples) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    put_tag(out, "RIFF");
    put_u32(out, 4 + (8 + 16) + (8 + data_bytes));
    put_tag(out, "WAVE");
    put_format_chunk(out, 1, 1, static_cast<std::uint32_t>(kRate), 16);  // integer PCM, mono
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (const std::int16_t sample : samples) put_u16(out, static_cast<std::uint16_t>(sample));
    return out;
}

bool holds(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<std::uint8_t> existing{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return existing == bytes;
}

// Builds of several trees may run at once: each writes its own temporary.
bool write_if_changed(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (holds(path, bytes)) return true;
    const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (!error) return true;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <kits folder>\n", argv[0]);
        return 2;
    }
    const fs::path kits(argv[1]);
    for (const velmora::DemoKit& kit : velmora::kDemoKits) {
        const fs::path folder = kits / kit.name;
        std::error_code error;
        fs::create_directories(folder, error);
        for (const DemoKitSample& sample : kit.samples) {
            const fs::path path = folder / sample.file_name;
            if (error || !write_if_changed(path, wav_bytes(to_pcm16(synthesise(sample))))) {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
