#pragma once
// Shared handles that the audio side may still hold when the main thread
// replaces them. A block copies the handle of the notes, lanes or settings it
// plays; were the main thread to drop the replaced one at once, the block's
// copy could turn out to be the last, and the audio thread would free it.
// The main thread parks every replaced handle here instead and releases it
// once this list is its only holder: nothing can copy a handle that nobody
// else holds any more, so from then on releasing it is safe, and it happens
// on the thread that parked it. The audio side never touches the list.
//
// One list belongs to one thread at a time (its owner's, or whoever holds
// the lock of the value it belongs to).

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/locked.h"

namespace velmora {

class RetiredHandles {
public:
    // Parks `handle` (an empty one, or one parked already, adds nothing),
    // then releases whatever nobody else holds, so the list stays short.
    void retire(std::shared_ptr<const void> handle);
    // Releases every parked handle that only this list holds.
    void release_unused();
    // Handles still held elsewhere.
    std::size_t waiting() const { return held_.size(); }

private:
    std::vector<std::shared_ptr<const void>> held_;
};

// Puts `fresh` in place of the shared handle under its lock and parks the
// one it replaces, once the lock is free again.
template <class T>
void publish_handle(Locked<std::shared_ptr<T>>& shared, std::shared_ptr<T> fresh, RetiredHandles& retired) {
    std::swap(*shared.lock(), fresh);
    retired.retire(std::move(fresh));
}

}  // namespace velmora
