// A parked handle outlives every other holder and is released by the thread
// that parks and releases, never by the holder that lets go last.

#include "app/core/retired_handles.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace velmora {
namespace {

// Remembers which thread destroyed it.
struct Witness {
    std::thread::id* destroyed_on;
    ~Witness() { *destroyed_on = std::this_thread::get_id(); }
};

TEST(RetiredHandles, ReleasedByTheParkingThreadOnceNobodyElseHoldsIt) {
    std::thread::id destroyed_on;
    auto handle = std::make_shared<const Witness>(Witness{&destroyed_on});
    std::weak_ptr<const Witness> watch = handle;
    RetiredHandles retired;
    std::shared_ptr<const Witness> block_copy = handle;  // what a block would hold

    retired.retire(std::move(handle));
    EXPECT_EQ(retired.waiting(), 1u);
    // The other holder lets go on a thread of its own: the object lives on.
    std::thread([copy = std::move(block_copy)]() mutable { copy.reset(); }).join();
    EXPECT_FALSE(watch.expired());

    retired.release_unused();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(destroyed_on, std::this_thread::get_id());
    EXPECT_EQ(retired.waiting(), 0u);
}

TEST(RetiredHandles, AnUnheldHandleGoesAtOnceAndOneParkedTwiceStillGoes) {
    RetiredHandles retired;
    auto alone = std::make_shared<int>(1);
    std::weak_ptr<int> watch_alone = alone;
    retired.retire(std::move(alone));
    EXPECT_TRUE(watch_alone.expired());

    // Two entries for one object would hold each other up forever.
    auto shared = std::make_shared<int>(2);
    std::weak_ptr<int> watch_shared = shared;
    std::shared_ptr<const void> also = shared;
    retired.retire(shared);
    retired.retire(also);
    EXPECT_EQ(retired.waiting(), 1u);
    shared.reset();
    also.reset();
    retired.release_unused();
    EXPECT_TRUE(watch_shared.expired());

    retired.retire(nullptr);
    EXPECT_EQ(retired.waiting(), 0u);
}

}  // namespace
}  // namespace velmora
