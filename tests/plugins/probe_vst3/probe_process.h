#pragma once
// What process() does with one block: describe it for the log and render it.

#include <string>

#include "travesty/audio_processor.h"

namespace velmora::probe {

inline constexpr v3_param_id kVolumeId = 1;
inline constexpr v3_param_id kHiddenId = 2;

// "samples=<n> inputs=<buses> outputs=<buses> events=<n> changes=<id>:<value>@<offset>,...
// tempo=<bpm> project_time=<samples> state=0x<flags>" (or "changes=none",
// "context=none" when the host sent none).
std::string describe_block(const v3_process_data& data);

// Output = input x volume, the volume following the block's changes of
// parameter 1 from their sample offsets on.
void render_effect(const v3_process_data& data, double volume);

// The volume once the block's changes of parameter 1 have been applied.
double volume_after_block(const v3_process_data& data, double volume);

// Writes silence to every output channel.
void render_silence(const v3_process_data& data);

}  // namespace velmora::probe
