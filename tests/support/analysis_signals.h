#pragma once
// Synthesised material with a known tempo, key or tuning: drum loops, chord
// progressions and detuned tones, for the clip analysis tests.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace velmora::testing {

// A repeatable noise source in -1 .. 1.
class NoiseSource {
public:
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    std::uint32_t state_ = 12345u;
};

inline void add_kick(std::vector<float>& out, std::size_t at, std::uint32_t rate) {
    double phase = 0.0;
    const std::size_t length = rate / 4;
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2.0 * std::numbers::pi * (50.0 + 70.0 * std::exp(-t * 30.0)) / rate;
        out[at + i] += static_cast<float>(0.9 * std::exp(-t * 12.0) * std::sin(phase));
    }
}

inline void add_snare(std::vector<float>& out, std::size_t at, std::uint32_t rate, NoiseSource& noise) {
    const std::size_t length = rate / 5;
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double body = std::sin(2.0 * std::numbers::pi * 190.0 * t);
        out[at + i] += static_cast<float>(std::exp(-t * 20.0) * (0.45 * noise.next() + 0.3 * body));
    }
}

inline void add_hat(std::vector<float>& out, std::size_t at, std::uint32_t rate, NoiseSource& noise) {
    const std::size_t length = rate / 25;
    float last = 0.0f;
    for (std::size_t i = 0; i < length && at + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float white = noise.next();
        out[at + i] += static_cast<float>(0.12 * std::exp(-t * 90.0)) * (white - last);  // bright: differenced noise
        last = white;
    }
}

// A rock beat: kick on beats 1 and 3, snare on 2 and 4, closed hats on
// every eighth note, for `seconds` of audio.
inline std::vector<float> drum_loop(double bpm, std::uint32_t rate, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    NoiseSource noise;
    const double samples_per_beat = 60.0 / bpm * rate;
    for (std::size_t eighth = 0;; ++eighth) {
        const auto at = static_cast<std::size_t>(std::llround(static_cast<double>(eighth) * samples_per_beat / 2.0));
        if (at >= out.size()) break;
        add_hat(out, at, rate, noise);
        if (eighth % 2 != 0) continue;
        if ((eighth / 2) % 2 == 0) {
            add_kick(out, at, rate);
        } else {
            add_snare(out, at, rate, noise);
        }
    }
    return out;
}

// A tone with its first octaves (harmonics 1, 2 and 4: all sit on the
// note itself, whatever its tuning).
inline void add_tone(std::vector<float>& out, std::size_t from, std::size_t to, double hz, std::uint32_t rate,
                     float level) {
    for (std::size_t i = from; i < to && i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double w = 2.0 * std::numbers::pi * hz * t;
        out[i] += level * static_cast<float>(std::sin(w) + 0.5 * std::sin(2.0 * w) + 0.25 * std::sin(4.0 * w));
    }
}

inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace velmora::testing
