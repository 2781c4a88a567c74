#pragma once
// Waveform pictures of a WAV file: per bucket of frames, the largest absolute
// sample (the peak list) and how the bucket's energy splits into low, mid and
// high frequencies (the band list). Both come from one read of the file.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// Buckets wanted for a clip's pictures.
inline constexpr std::size_t kWaveformPictureWidth = 768;

struct BandLevels {
    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
    bool operator==(const BandLevels&) const = default;
};

using PeakList = std::vector<float>;
using BandList = std::vector<BandLevels>;
// Pictures are shared read-only between caches and painters, never copied.
using SharedPeakList = std::shared_ptr<const PeakList>;
using SharedBandList = std::shared_ptr<const BandList>;

struct WaveformPictureRequest {
    bool peaks = true;
    bool bands = true;
};

// The kinds asked for; none of either when the path is not a WAV name, the
// file cannot be read, has no frames, or ends before its header's length.
struct WaveformPictures {
    std::optional<PeakList> peaks;
    std::optional<BandList> bands;
};

// Frame f of `frames` lies in bucket f × buckets ÷ frames, so every bucket
// gets frames and a short file still fills the whole picture; there are
// min(max(width, 1), frames) buckets. Samples are scaled as the decoder
// scales them.
WaveformPictures compute_waveform_pictures(const std::filesystem::path& path, std::size_t width,
                                           WaveformPictureRequest request);

std::optional<PeakList> compute_waveform_peaks(const std::filesystem::path& path, std::size_t width);
std::optional<BandList> analyze_waveform_bands(const std::filesystem::path& path, std::size_t width);

}  // namespace velmora
