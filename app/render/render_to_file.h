#pragma once
// The render of one job into its output file, whatever the format: the
// range block by block into the format's sink (sink_for_format.h).

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// Refuses a range longer than the format's file may hold before anything is
// written (render_length_limit.h). Creates the output folder ("Render folder
// create failed: ..."), opens the format's sink on a temporary file beside
// the output path, renders the range into it and moves the file into place. On failure the temporary file
// is removed and a file already at the output path keeps its content.
// Progress: total = the range's frames (at least 1), done = the frames
// rendered, and the range's frames once the file is in place. A range of 0
// frames writes a valid file without samples.
Result<void> render_to_file(RenderJob job, ExportFormat format, std::atomic<std::uint64_t>& done_frames,
                            std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                            Locked<AudioCache>& cache);

}  // namespace velmora
