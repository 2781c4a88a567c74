#pragma once
// A FLAC file fed block by block: stereo, 16 bits per sample, one fixed
// block size. libFLAC encodes as the blocks arrive and, when the sink
// finishes, goes back to complete STREAMINFO (MD5 signature, total samples,
// frame sizes) from the very samples it encoded, so the render runs once.
// The file is written under a temporary name beside the target and moved
// into place by `finish`; a sink dropped before that removes it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "app/render/render_sink.h"
#include "app/core/result.h"

namespace velmora {

// The largest sample rate a FLAC export accepts.
inline constexpr std::uint32_t kFlacMaxSampleRate = 96000;

// A render's block size as a FLAC block size: limited to 32..32767.
std::size_t flac_block_frames(std::size_t block_frames);

// One sample as a 16-bit value: limited to -1..1, scaled by 32767 in 32-bit
// float and truncated toward zero, so it lies in -32767..32767. NaN gives 0.
std::int32_t flac_sample(float x);

class FlacSink final : public RenderSink {
public:
    // Checks the rate ("FLAC stream info error: ..."), creates the temporary
    // file and writes the stream header. Blocks become frames of
    // `flac_block_frames(block_frames)` samples, the last one shorter.
    static Result<FlacSink> open(const std::filesystem::path& target, std::uint32_t sample_rate,
                                 std::size_t block_frames);

    FlacSink(FlacSink&&) noexcept;
    FlacSink& operator=(FlacSink&&) noexcept;
    ~FlacSink() override;

    std::size_t block_frames() const;

    // Interleaved stereo samples, any count of whole frames.
    Result<void> write(std::span<const float> interleaved) override;

    // Encodes what is left, completes STREAMINFO and renames the file over
    // the target.
    Result<void> finish() override;

private:
    // libFLAC calls back into this state, so it stays put when the sink moves.
    struct State;
    explicit FlacSink(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace velmora
