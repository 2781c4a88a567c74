#pragma once
// A track's effect chain in one block: each effect in slot order, with its
// bypass flag, its queued edits and automation, processing from one buffer
// into the other; and, for the meters, the level entering and leaving each
// effect.

#include <span>
#include <vector>

#include "app/mix/pending_param_change.h"
#include "app/mix/plugin_ref.h"
#include "app/model/automation.h"

namespace velmora {

struct EffectChainBlock {
    std::span<const PluginRef> effects;  // one per slot; empty where the effect is not loaded
    const std::vector<bool>* bypass = nullptr;  // a missing flag (or list) is not bypassed
    std::span<const AutomationLane> lanes;
    float beat = 0.0f;
    std::span<const PendingParamChange> queued;
    std::span<const MidiEvent> events;  // what the effects hear
    std::size_t channels = 2;
    BlockTransport transport;
};

// The levels entering and leaving each slot, for the meters.
struct EffectPeaks {
    std::vector<float>& in;
    std::vector<float>& out;
};

struct EffectChainResult {
    bool in_spare = false;   // the result ended in the spare buffer
    bool processed = false;  // at least one effect processed the block
};

// Runs the chain over `current`, with `spare` (as long) as its second
// buffer; `peaks` (none: not measured) are filled slot by slot. A bypassed
// slot passes the signal on and measures 0.0 in and out; an empty slot, a
// busy or a failing effect passes the signal on unchanged and measures it
// on both sides.
EffectChainResult run_effect_chain(const EffectChainBlock& block, std::vector<float>& current,
                                   std::vector<float>& spare, EffectPeaks* peaks);

}  // namespace velmora
