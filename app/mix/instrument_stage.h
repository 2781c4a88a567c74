#pragma once
// A track's plug-in instrument in one block: the parameter values reach it
// (queued edits and automation), then it plays the block into its own
// buffer, which is mixed into the track and kept whole as the instrument's
// output for the sidechain detector.

#include <cstdint>
#include <span>
#include <vector>

#include "app/mix/pending_param_change.h"
#include "app/mix/plugin_ref.h"
#include "app/mix/track_runtime.h"
#include "app/model/automation.h"

namespace velmora {

// Sets every lane of `target` that has a value at `beat` on `plugin`, in
// lane order: automation is read once per block, at its first beat.
void apply_automation(std::span<const AutomationLane> lanes, const AutomationTarget& target, const PluginRef& plugin,
                      float beat);

// Takes the track's queued edits out, in order: the instrument's are set at
// once, the effects' are kept in `effect_changes` for their effects. A busy
// queue waits for a later block.
void take_queued_param_changes(TrackEngineState& track, const PluginRef& instrument,
                               std::vector<PendingParamChange>& effect_changes);

// The instrument's whole output of a block, as the sidechain detector reads it.
struct InstrumentOutput {
    std::vector<float>& samples;  // interleaved, `channels` wide
    std::size_t& channels;
    std::uint8_t& active;         // set when the instrument played the block
};

// Plays `events` through the instrument at d = clamp(max(its outputs,
// `channels`), 1, 16) channels into `plugin_buffer` and adds it into the
// interleaved `track_buffer` (a mono instrument feeds every channel; extra
// instrument channels are not heard), then copies it into `output`. Returns
// whether it played; a busy or failing instrument adds nothing and leaves
// `output` as it was.
bool play_instrument_plugin(const PluginRef& instrument, std::span<const MidiEvent> events, std::size_t frames,
                            std::size_t channels, const BlockTransport& transport, std::vector<float>& plugin_buffer,
                            std::span<float> track_buffer, InstrumentOutput& output);

}  // namespace velmora
