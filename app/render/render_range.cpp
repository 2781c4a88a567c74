/*
 * Converts a job's beats and tempo to whole sample frames, raising values that are too low instead
 * of rejecting the job.
 */
#include "app/render/render_range.h"

#include <algorithm>
#include <cmath>

#include "app/core/count_math.h"

namespace velmora {

RenderRange render_range(const RenderJob& job) {
    const float tempo = at_least(job.tempo_bpm, 1.0f);
    const float start_beat = at_least(job.start_beat, 0.0f);
    // Measured from the raised start: beats -2 to -1 become 0 to 0.25.
    const float end_beat = at_least(job.end_beat, start_beat + 0.25f);

    RenderRange range;
    // At 48000 Hz and 120 BPM a beat is 24000 samples, so beats 1 to 3 cover samples 24000 to
    // 72000, 48000 frames.
    range.samples_per_beat = static_cast<double>(job.sample_rate) * 60.0 / static_cast<double>(tempo);
    const double start = std::max(std::round(static_cast<double>(start_beat) * range.samples_per_beat), 0.0);
    const double end = std::max(std::round(static_cast<double>(end_beat) * range.samples_per_beat), start);
    range.start_sample = to_sample_count(start);
    range.end_sample = to_sample_count(end);
    range.total_frames = range.end_sample > range.start_sample ? range.end_sample - range.start_sample : 0;
    return range;
}

}  // namespace velmora
