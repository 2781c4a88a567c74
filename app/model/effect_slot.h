#pragma once
// One effect of a track's chain: its plug-in, whether it is bypassed, and
// its stored parameters. A chain is one list of slots, so dropping, moving or
// inserting an effect moves everything that belongs to it at once.

#include <optional>
#include <string>
#include <vector>

#include "app/model/stored_param.h"

namespace velmora {

// Which of a project file's per-effect lists held an entry for the slot. A
// file written elsewhere may hold shorter lists: the missing entries read as
// empty values and, while they stay empty, are written back missing, so that
// such a file keeps its layout. A slot made here, and every effect once a
// project has loaded, has an entry in every list.
struct EffectListEntries {
    bool clap_id = true;
    bool bypass = true;
    bool param_names = true;
    bool param_ids = true;
    bool param_values = true;

    bool operator==(const EffectListEntries&) const = default;
};

struct EffectSlot {
    std::string path;  // a ".vst3" or ".clap" path
    // The plug-in's id within a CLAP file; none for VST3, and for a CLAP
    // file it stands for the file's first plug-in.
    std::optional<std::string> clap_id;
    bool bypass = false;  // its input passes through unprocessed
    std::vector<StoredParam> params;
    EffectListEntries listed;

    bool operator==(const EffectSlot&) const = default;
};

// One flag per slot, in chain order, for the engine.
std::vector<bool> effect_bypass_flags(const std::vector<EffectSlot>& effects);

}  // namespace velmora
