#pragma once
// Where a clip's waveform picture is drawn: one vertical line per column,
// following the clip's offset, time factor and looping over its source,
// either stretched over the rectangle or placed on a beat axis. A clip
// without a picture gets a decorative placeholder wave.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/media/waveform_pictures.h"
#include "app/shell/track_colors.h"

namespace velmora {

// The clip's timing, in beats; see clip_waveform_span for the rules.
struct ClipWaveformSpan {
    float start_beats = 0.0f;
    float length_beats = 1.0f;    // at least 0.001
    float offset_beats = 0.0f;    // at least 0
    float time_factor = 1.0f;     // source beats advance by 1 ÷ factor per clip beat
    float source_beats = 1.0f;    // the file's length; positions wrap here
};

struct WaveformBeatAxis {
    float origin_x = 0.0f;  // x of beat 0
    float pixels_per_beat = 1.0f;
};

struct WaveformColumn {
    float x = 0.0f;
    float half_height = 0.0f;  // the line runs this far above and below the centre
    Rgba8 color;
};

// One column per picture bucket, but never more than one per pixel of the
// rectangle's width. Heights are the peaks (clamped to 0..1) × 0.45 of the
// rectangle's height; colours from the band levels (red low, green high,
// blue mid, alpha by height), or a plain light blue without them.
std::vector<WaveformColumn> waveform_columns(const CanvasRect& rect, const ClipWaveformSpan& span,
                                             std::span<const float> peaks, std::span<const BandLevels> bands,
                                             std::optional<WaveformBeatAxis> axis);

// The placeholder's open line through the rectangle; its phase follows the seed.
std::vector<CanvasPoint> placeholder_wave_points(const CanvasRect& rect, std::uint64_t seed);

}  // namespace velmora
