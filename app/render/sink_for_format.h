#pragma once
// The one place that knows every export format: which sink writes a job's
// file, the block size the render runs at for it, and the longest render its
// file may hold. A new format is a sink of its own and one case here.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/render/render_job.h"
#include "app/render/render_sink.h"
#include "app/core/result.h"

namespace velmora {

// The render's block size for a format: FLAC frames hold one block each, so
// its blocks are limited to the sizes FLAC frames take (32..32767).
std::size_t block_frames_for_format(ExportFormat format, std::size_t block_frames);

// The most sample frames one output file of the format may hold: for WAV what
// its 32-bit size fields can describe at the depth (about 4 GiB of samples);
// for FLAC and OGG, whose files have no such limit, 24 hours at the rate, so
// a stray huge number in a project cannot fill the disk.
std::uint64_t max_render_frames(ExportFormat format, std::uint32_t sample_rate, WavBitDepth depth);

// Opens the sink that writes the job's output file in the format: WAV at the
// job's depth, OGG at its bit-rate setting, FLAC at 16 bits. Any value
// beyond the known formats writes FLAC. The target's folder must exist.
Result<std::unique_ptr<RenderSink>> open_sink_for_format(ExportFormat format, const RenderJob& job);

}  // namespace velmora
