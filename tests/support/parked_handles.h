#pragma once
// Checks the rule that the audio side never frees what the main thread
// replaced: an object a block holds while it leaves the engine outlives the
// block's copy, and goes when its owner releases what it parked.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora::testing {

inline void expect_parked_until_released(std::shared_ptr<const void> block_copy, const std::function<void()>& leave,
                                         const std::function<void()>& release, const std::string& what) {
    std::weak_ptr<const void> watch = block_copy;
    leave();
    block_copy.reset();  // the block lets go
    EXPECT_FALSE(watch.expired()) << what << ": freed by the block";
    release();
    EXPECT_TRUE(watch.expired()) << what << ": never released";
}

}  // namespace velmora::testing
