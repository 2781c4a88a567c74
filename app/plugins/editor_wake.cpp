/*
 * Folds wake sources in place, so repeated calls can gather several editors' needs; an absent
 * timer leaves the other standing, and new descriptors are appended in order.
 */
#include "app/plugins/editor_wake.h"

#include <algorithm>

namespace velmora {

void merge_wake_sources(EditorWakeSources& into, const EditorWakeSources& from) {
    if (from.next_timer && (!into.next_timer || *from.next_timer < *into.next_timer)) into.next_timer = from.next_timer;
    for (const int fd : from.readable) {
        if (std::find(into.readable.begin(), into.readable.end(), fd) == into.readable.end()) {
            into.readable.push_back(fd);
        }
    }
}

}  // namespace velmora
