#pragma once
// RIFF/WAVE output of 16, 24 or 32-bit signed integer or 32-bit float
// samples, written block by block into a temporary file beside the target.
// `finish` patches the two size fields and moves the file into place; a
// writer dropped before that removes its temporary file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "app/render/output_file.h"
#include "app/render/render_job.h"
#include "app/render/render_sink.h"
#include "app/core/result.h"

namespace velmora {

enum class WavSampleKind : std::uint8_t { Int, Float };

struct WavOutputFormat {
    std::uint16_t channels = 2;
    std::uint32_t sample_rate = 48000;
    std::uint16_t bits_per_sample = 32;
    WavSampleKind kind = WavSampleKind::Float;
};

WavOutputFormat wav_output_format(std::uint32_t sample_rate, std::uint16_t channels, WavBitDepth depth);

// A float sample as a signed integer of `bits` bits (0..32): limited to -1..1,
// scaled by 2^(bits-1) - 1 in 32-bit float, rounded half away from zero,
// limited to the integer range. NaN gives 0.
std::int64_t float_to_int_sample(float x, std::uint32_t bits);

// The header bytes (44 for 16-bit integer mono or stereo, else 68) with the
// given count of sample bytes in its size fields.
std::vector<std::uint8_t> wav_header(const WavOutputFormat& wav, std::uint32_t data_bytes);

// Appends the samples as a file of this format stores them: little-endian,
// NaN and infinity as silence.
void append_wav_samples(std::vector<std::uint8_t>& out, const WavOutputFormat& wav, std::span<const float> samples);

// The most sample bytes a file of this format can hold: the RIFF size field
// is 32 bits, and the data ends on a whole frame.
std::uint64_t wav_max_data_bytes(const WavOutputFormat& wav);

// The most frames a file of this format can hold.
std::uint64_t wav_max_frames(const WavOutputFormat& wav);

// Also the WAV export's render sink, made at the job's depth.
class WavWriter final : public RenderSink {
public:
    static constexpr std::size_t kFlushBytes = 256 * 1024;

    // Creates the temporary file and writes the header with zero sizes.
    // Accepts 16, 24 or 32-bit integers and 32-bit floats, 1 channel or more.
    static Result<WavWriter> create(const std::filesystem::path& target, const WavOutputFormat& wav);

    // Appends interleaved samples in the writer's format. The bytes reach
    // the file in pieces of about kFlushBytes, the rest at `finish`.
    Result<void> write(std::span<const float> interleaved) override;

    // Writes the two sizes and renames the file over the target.
    Result<void> finish() override;

private:
    WavWriter(OutputFile file, const WavOutputFormat& wav) : file_(std::move(file)), format_(wav) {}
    Result<void> flush();

    OutputFile file_;
    WavOutputFormat format_;
    std::uint64_t data_bytes_ = 0;
    std::vector<std::uint8_t> encoded_;  // bytes not yet in the file
};

// The render loop's block step: one interleaved block of float samples.
inline Result<void> write_wav_block(WavWriter& writer, std::span<const float> interleaved) {
    return writer.write(interleaved);
}

}  // namespace velmora
