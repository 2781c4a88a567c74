/*
 * Runs the slots in order with two buffer pointers that trade places after each effect that
 * succeeds, so the newest signal is wherever `current` points and nothing is copied between
 * effects. A loaded effect gets its queued edits, then its automation, then the audio. The caller
 * must read `in_spare` to learn which vector holds the result.
 */
#include "app/mix/effect_chain_stage.h"

#include <algorithm>
#include <cmath>

#include "app/mix/plugin_automation.h"

namespace velmora {

namespace {

float largest_magnitude(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float x : samples) peak = std::max(peak, std::fabs(x));
    return peak;
}

bool bypassed(const std::vector<bool>* bypass, std::size_t slot) {
    return bypass && slot < bypass->size() && (*bypass)[slot];
}

}  // namespace

EffectChainResult run_effect_chain(const EffectChainBlock& block, std::vector<float>& current_buffer,
                                   std::vector<float>& spare_buffer, EffectPeaks* peaks) {
    if (peaks) {
        peaks->in.clear();
        peaks->out.clear();
    }
    EffectChainResult result;
    std::vector<float>* current = &current_buffer;
    std::vector<float>* spare = &spare_buffer;
    for (std::size_t i = 0; i < block.effects.size(); ++i) {
        // A bypassed slot also leaves its queued edits and automation unapplied for this block.
        if (bypassed(block.bypass, i)) {
            if (peaks) {
                peaks->in.push_back(0.0f);
                peaks->out.push_back(0.0f);
            }
            continue;
        }
        if (peaks) peaks->in.push_back(largest_magnitude(*current));
        if (const PluginRef& effect = block.effects[i]) {
            const AutomationTarget target = AutomationTarget::effect(i);
            for (const PendingParamChange& change : block.queued) {
                if (change.target == target) effect.set_param(change.param_id, change.value);
            }
            apply_automation(block.lanes, target, effect, block.beat);
            // After a swap this buffer still holds an older signal. When the effect fails there is
            // no swap, so whatever it wrote here is never read.
            std::fill(spare->begin(), spare->end(), 0.0f);
            if (effect.process_effect(*current, *spare, block.channels, block.events, block.transport)) {
                std::swap(current, spare);
                result.processed = true;
            }
        }
        if (peaks) peaks->out.push_back(largest_magnitude(*current));
    }
    // Two successful effects swap twice and end in the first buffer; one or three end in the
    // spare.
    result.in_spare = current == &spare_buffer;
    return result;
}

}  // namespace velmora
