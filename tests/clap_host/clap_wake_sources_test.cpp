// What a CLAP plug-in's registered timers and descriptors make the window
// wake for: the earliest due timer, and only descriptors watched for reading
// (one watched for writing is nearly always ready and would keep the window
// from ever sleeping).

#include <gtest/gtest.h>

#include <chrono>

#include "app/plugins/clap/clap_main_thread_services.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Clock = ClapMainThreadServices::Clock;

TEST(ClapWakeSources, TheEarliestDueTimerFollowsRegistrationsAndFiring) {
    ClapMainThreadServices services;
    EXPECT_EQ(services.wake_sources().next_timer, std::nullopt);

    const Clock::time_point now = Clock::now();
    clap_id slow = 0, fast = 0;
    ASSERT_TRUE(services.register_timer(50, slow, now));
    ASSERT_TRUE(services.register_timer(20, fast, now));
    EXPECT_EQ(services.wake_sources().next_timer, now + 20ms);

    // Once fired, the fast timer is next due a period after the firing.
    const clap_plugin_timer_support_t timers{[](const clap_plugin_t*, clap_id) {}};
    services.fire_timers(nullptr, timers, now + 20ms);
    EXPECT_EQ(services.wake_sources().next_timer, now + 40ms);

    services.unregister_timer(fast);
    EXPECT_EQ(services.wake_sources().next_timer, now + 50ms);

    // A period below the minimum is due at the minimum, not at once.
    clap_id eager = 0;
    ASSERT_TRUE(services.register_timer(0, eager, now));
    EXPECT_EQ(services.wake_sources().next_timer, now + std::chrono::milliseconds(ClapMainThreadServices::kMinimumPeriodMs));
}

TEST(ClapWakeSources, OnlyDescriptorsWatchedForReadingWakeTheWindow) {
    ClapMainThreadServices services;
    // The numbers are only recorded here, never polled.
    ASSERT_TRUE(services.register_fd(11, kClapPosixFdRead));
    ASSERT_TRUE(services.register_fd(12, kClapPosixFdWrite));
    ASSERT_TRUE(services.register_fd(13, kClapPosixFdRead | kClapPosixFdWrite));
    ASSERT_TRUE(services.register_fd(14, kClapPosixFdError));
    EXPECT_EQ(services.wake_sources().readable, (std::vector<int>{11, 13}));

    ASSERT_TRUE(services.modify_fd(11, kClapPosixFdWrite));
    ASSERT_TRUE(services.modify_fd(12, kClapPosixFdRead));
    EXPECT_EQ(services.wake_sources().readable, (std::vector<int>{12, 13}));

    services.unregister_fd(13);
    EXPECT_EQ(services.wake_sources().readable, (std::vector<int>{12}));
    services.release_all();
    EXPECT_EQ(services.wake_sources(), EditorWakeSources{});
}

}  // namespace
}  // namespace velmora
