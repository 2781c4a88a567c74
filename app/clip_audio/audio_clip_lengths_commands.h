#pragma once
// Where a clip sits on the sample timeline, its pitch, and how long its
// file and its source loop last in beats.

#include "app/shell/daw_app.h"

namespace velmora {

// Beats on the sample timeline at the project tempo.
std::uint64_t beats_to_samples(const DawApp& app, float beats, std::uint32_t sample_rate);

float effective_clip_pitch(const DawApp& app, const Clip& clip);

std::optional<float> clip_audio_beats(const DawApp& app, const Clip& clip);

std::optional<float> clip_source_span_beats(const DawApp& app, const Clip& clip);

}  // namespace velmora
