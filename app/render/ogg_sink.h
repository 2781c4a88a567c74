#pragma once
// The OGG export's sink. The pre-gain needs the peak of the whole mix before
// the first sample is encoded, so the blocks go to an anonymous spool file
// beside the output while the peak is measured; `finish` then encodes the
// spool piece by piece. Memory stays bounded by a piece, however long the
// range; the disk holds the mix as floats until the sink is done.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "app/render/output_file.h"
#include "app/render/render_sink.h"
#include "app/render/spool_file.h"
#include "app/render/vorbis_encoder.h"
#include "app/core/result.h"

namespace velmora {

class OggSink final : public RenderSink {
public:
    // Opens the encoder (failing with "Vorbis encoder init failed: {code}"
    // for a rate libvorbis refuses), creates the temporary output file and
    // the spool file in the target's folder, and writes the header pages.
    // The stream's serial number is random unless one is given.
    static Result<OggSink> open(const std::filesystem::path& target, std::uint32_t sample_rate, std::uint32_t kbps);
    static Result<OggSink> open(const std::filesystem::path& target, std::uint32_t sample_rate, std::uint32_t kbps,
                                int serial);

    // Interleaved stereo samples, spooled as they are.
    Result<void> write(std::span<const float> block) override;

    // Encodes the spooled mix after the pre-gain, ends the stream and moves
    // the file over the target. Without any block the stream holds no audio.
    Result<void> finish() override;

private:
    OggSink(OutputFile file, SpoolFile spool, VorbisEncoder encoder)
        : file_(std::move(file)), spool_(std::move(spool)), encoder_(std::move(encoder)) {}
    Result<void> write_pages();

    OutputFile file_;
    SpoolFile spool_;
    VorbisEncoder encoder_;
    float peak_ = 0.0f;
    std::vector<std::int16_t> pcm_;
};

}  // namespace velmora
