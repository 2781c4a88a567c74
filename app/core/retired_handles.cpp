#include "app/core/retired_handles.h"

#include <algorithm>
#include <atomic>

namespace velmora {

namespace {

bool same_object(const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void RetiredHandles::retire(std::shared_ptr<const void> handle) {
    // A second entry for one object would count as another holder, and the
    // object would never be released.
    const bool parked = std::any_of(held_.begin(), held_.end(),
                                    [&](const std::shared_ptr<const void>& held) { return same_object(held, handle); });
    if (handle && !parked) held_.push_back(std::move(handle));
    release_unused();
}

void RetiredHandles::release_unused() {
    const auto unused = std::partition(held_.begin(), held_.end(),
                                       [](const std::shared_ptr<const void>& handle) { return handle.use_count() > 1; });
    if (unused == held_.end()) return;
    // The count is read without ordering; the other holders' last writes to
    // the object come before their release of it, which this makes visible
    // before the object is destroyed here.
    std::atomic_thread_fence(std::memory_order_acquire);
    held_.erase(unused, held_.end());
}

}  // namespace velmora
