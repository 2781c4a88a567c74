#pragma once
// What an audio clip's file says about itself: its tempo, its key and how
// far its tuning sits from equal temperament. The estimators are pure
// functions of mono samples, so they run on the analysis worker and in tests
// alike.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// The tempo search range; estimates are clamped to it.
inline constexpr float kMinAnalysisBpm = 60.0f;
inline constexpr float kMaxAnalysisBpm = 200.0f;

struct MusicalKey {
    std::uint8_t pitch_class = 0;  // 0 = C .. 11 = B
    bool minor = false;

    bool operator==(const MusicalKey&) const = default;
};

struct ClipAnalysis {
    std::optional<float> bpm;
    std::optional<MusicalKey> key;
    // How far the material sits above its nearest equal-tempered notes
    // (A4 = 440 Hz), in cents: positive when it is sharp.
    std::optional<float> fine_pitch_cents;

    bool operator==(const ClipAnalysis&) const = default;
};

// Each whole frame of `channels` interleaved samples becomes their mean; a
// trailing partial frame is dropped. Fewer than two channels: a copy.
std::vector<float> mix_to_mono(std::span<const float> interleaved, std::size_t channels);

// Beats per minute from the autocorrelation of the onset envelope, 60 to 200.
// None under one second of audio or without any onsets.
std::optional<float> estimate_tempo(std::span<const float> mono, std::uint32_t sample_rate);

// The major or minor key whose tonal profile correlates best with the
// chroma of the whole signal. None under 4096 samples, for silence, or when
// every pitch class is equally loud.
std::optional<MusicalKey> estimate_key(std::span<const float> mono, std::uint32_t sample_rate);

// The magnitude-weighted deviation of the signal's spectral peaks (50 Hz to
// 2 kHz) from their nearest equal-tempered notes, -100 to 100 cents. None
// under 2048 samples or without a peak in the band.
std::optional<float> estimate_fine_pitch(std::span<const float> mono, std::uint32_t sample_rate);

// Decodes the file and runs the three estimators on its mono mix; each part
// may be absent on its own. Fails with the decoder's reason, or with
// "unsupported audio file" when the file holds no audio.
Result<ClipAnalysis> analyze_clip_audio(const std::filesystem::path& path);

}  // namespace velmora
