#pragma once
// A reader of RIFF WAVE files that hands each integer sample over as the
// signed value it stores (8-bit data, stored unsigned around 128, arrives as
// -128..127), so that the caller chooses the scaling. Integer PCM in 1- to
// 4-byte containers and 32-bit IEEE float, in the plain or the extensible
// format, are read; compressed or companded data and 64-bit floats are
// refused.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

enum class WavSampleFormat { Int, Float };

struct WavFileFormat {
    std::uint16_t channels = 1;     // at least 1 in every accepted header
    std::uint32_t sample_rate = 0;  // as stored; 0 is accepted here, callers decide
    // Width of each sample's container: 8, 16, 24 or 32. Narrower valid bits
    // sit at the top of the container, so full scale is the container's.
    std::uint16_t container_bits = 16;
    WavSampleFormat format = WavSampleFormat::Int;
};

// The factor that brings an integer sample of this format to full scale 1.0:
// 2^-(bits - 1) for its container width, so every depth reaches -1 at its
// most negative value. A power of two: the product is exact wherever the
// float can hold it.
inline float wav_int_sample_scale(const WavFileFormat& format) {
    return 1.0f / static_cast<float>(std::uint64_t{1} << (format.container_bits - 1));
}

class WavReader {
public:
    // Reads the header up to the start of the data chunk. Fails with the
    // reason when the file cannot be opened, is not a regular file, or its
    // header is not one we read.
    static Result<WavReader> open(const std::filesystem::path& path);

    const WavFileFormat& file_format() const { return format_; }
    // Samples (all channels together) that the data chunk holds according to
    // its header, in whole frames.
    std::uint64_t sample_count() const { return sample_count_; }

    // The next samples into `out`, as many as fit and remain; 0 at the end.
    // None when the file ends before the header's count or a read fails, and
    // when the samples are not of the kind asked for.
    std::optional<std::size_t> read_int_samples(std::span<std::int32_t> out);
    std::optional<std::size_t> read_float_samples(std::span<float> out);
    // The next samples as stored (little-endian, container_bits ÷ 8 bytes
    // each), at most `max_samples` of them; empty at the end. None as above.
    // Valid until the next read.
    std::optional<std::span<const unsigned char>> read_stored_samples(std::size_t max_samples);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // The next `count` samples' bytes in bytes_; false on a short read.
    bool read_sample_bytes(std::size_t count);
    std::size_t bytes_per_sample() const { return format_.container_bits / 8u; }

    std::unique_ptr<std::FILE, FileCloser> file_;
    WavFileFormat format_;
    std::uint64_t sample_count_ = 0;
    std::uint64_t samples_read_ = 0;
    std::vector<unsigned char> bytes_;
};

}  // namespace velmora
