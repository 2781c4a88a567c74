/*
 * Copies each slot's bypass flag into a new list, index for index, changing nothing.
 */
#include "app/model/effect_slot.h"

namespace velmora {

std::vector<bool> effect_bypass_flags(const std::vector<EffectSlot>& effects) {
    std::vector<bool> flags;
    flags.reserve(effects.size());
    for (const EffectSlot& slot : effects) flags.push_back(slot.bypass);
    return flags;
}

}  // namespace velmora
