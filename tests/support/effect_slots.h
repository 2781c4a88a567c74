#pragma once
// Effect slots for tests: a plug-in path with its stored parameters, with an
// entry in every per-effect list of a file; bypassed or not.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/effect_slot.h"

namespace velmora::testing {

inline EffectSlot effect_slot(std::string path, std::vector<StoredParam> params = {}) {
    return EffectSlot{std::move(path), std::nullopt, false, std::move(params), EffectListEntries{}};
}

inline EffectSlot bypassed(EffectSlot slot) {
    slot.bypass = true;
    return slot;
}

}  // namespace velmora::testing
