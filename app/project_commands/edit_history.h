#pragma once
// Undo and redo entries.

#include <cstddef>
#include <vector>

#include "app/project/undo_snapshot.h"

namespace velmora {

struct EditHistory {
    // Newest entry last; the undo stack keeps at most kUndoLimit entries.
    static constexpr std::size_t kUndoLimit = 4096;
    std::vector<UndoSnapshot> undo_stack;
    std::vector<UndoSnapshot> redo_stack;
    // The tracks as last captured or restored: the next capture shares every
    // part that is still equal to one of theirs.
    std::vector<TrackSnapshot> undo_share_base;
    // The same for the clips' launch settings.
    LaunchSettingsPart undo_share_launch_settings;
};

}  // namespace velmora
