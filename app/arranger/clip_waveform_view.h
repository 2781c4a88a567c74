#pragma once
// Painting an audio clip's waveform picture (or its placeholder wave).

#include <cstdint>
#include <optional>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/clip_waveform_columns.h"
#include "app/media/waveform_pictures.h"
#include "app/model/clip.h"

struct ImDrawList;

namespace velmora {

struct DawApp;

// The clip's timing as the picture follows it: its pitch's time factor and
// the file's length in beats at the project tempo (else the stored source
// length, else the clip's own length in source beats).
ClipWaveformSpan clip_waveform_span(const DawApp& app, const Clip& clip);

// Without peaks the placeholder wave, whose phase the seed sets. Without an
// axis the clip is stretched over the rectangle.
void paint_clip_waveform(const DawApp& app, ImDrawList* list, const CanvasRect& rect, std::uint64_t seed,
                         const PeakList* peaks, const BandList* bands, const Clip& clip,
                         std::optional<WaveformBeatAxis> axis);

}  // namespace velmora
