#pragma once
// What ends the user interface's wait between frames on behalf of plug-in
// editors: the earliest timer an editor registered and the descriptors whose
// input it waits for. Without them an idle window would sleep through an
// editor's redraw.

#include <chrono>
#include <optional>
#include <vector>

namespace velmora {

struct EditorWakeSources {
    // The earliest due editor timer.
    std::optional<std::chrono::steady_clock::time_point> next_timer;
    // Descriptors whose input ends the wait.
    std::vector<int> readable;

    bool operator==(const EditorWakeSources&) const = default;
};

// Adds `from` to `into`: the earlier of the two timers and the union of the
// descriptors, each once.
void merge_wake_sources(EditorWakeSources& into, const EditorWakeSources& from);

}  // namespace velmora
