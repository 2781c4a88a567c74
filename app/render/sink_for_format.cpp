#include "app/render/sink_for_format.h"

#include <utility>

#include "app/render/flac_sink.h"
#include "app/render/ogg_sink.h"
#include "app/render/wav_writer.h"

namespace velmora {

namespace {

// Every render is stereo.
constexpr std::uint16_t kChannels = 2;

// FLAC and OGG files have no size limit to speak of; a day is far beyond any
// song and stops a stray number before it fills the disk.
constexpr std::uint64_t kMaxCompressedSeconds = 24 * 60 * 60;

template <class Sink>
Result<std::unique_ptr<RenderSink>> on_heap(Result<Sink> sink) {
    if (!sink) return fail(sink.error());
    return std::unique_ptr<RenderSink>(std::make_unique<Sink>(std::move(*sink)));
}

}  // namespace

std::size_t block_frames_for_format(ExportFormat format, std::size_t block_frames) {
    switch (format) {
        case ExportFormat::Wav:
        case ExportFormat::Ogg:
            return block_frames;
        default:
            return flac_block_frames(block_frames);
    }
}

std::uint64_t max_render_frames(ExportFormat format, std::uint32_t sample_rate, WavBitDepth depth) {
    switch (format) {
        case ExportFormat::Wav:
            return wav_max_frames(wav_output_format(sample_rate, kChannels, depth));
        default:
            return kMaxCompressedSeconds * sample_rate;
    }
}

Result<std::unique_ptr<RenderSink>> open_sink_for_format(ExportFormat format, const RenderJob& job) {
    switch (format) {
        case ExportFormat::Wav:
            return on_heap(
                WavWriter::create(job.output_path, wav_output_format(job.sample_rate, kChannels, job.wav_depth)));
        case ExportFormat::Ogg:
            return on_heap(OggSink::open(job.output_path, job.sample_rate, job.ogg_kbps));
        default:
            return on_heap(FlacSink::open(job.output_path, job.sample_rate, job.block_frames));
    }
}

}  // namespace velmora
