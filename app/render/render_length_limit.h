#pragma once
// Refuses a render whose output file could not hold it, before anything is
// written: a project with one huge number in it (a note at beat 10^7, a clip
// of 10^9 beats) would otherwise write gigabytes before failing, or without
// end in a format that has no size limit.

#include <cstdint>

#include "app/core/result.h"
#include "app/render/render_job.h"

namespace velmora {

// Fails when `frames` at the rate are more than one file of the format may
// hold (max_render_frames), saying how long the render is and how long it
// may be: "Render too long: H:MM:SS of audio ...".
Result<void> check_render_length(ExportFormat format, std::uint32_t sample_rate, WavBitDepth depth,
                                 std::uint64_t frames);

// The same for the job's range at its rate and depth.
Result<void> check_render_length(ExportFormat format, const RenderJob& job);

}  // namespace velmora
