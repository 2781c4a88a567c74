// A plug-in that unregisters one of its timers or descriptors from inside
// another's callback may free that handler at once: the rest of the same pass
// must not call it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "app/plugins/clap/clap_main_thread_services.h"

namespace velmora {
namespace {

// What the callbacks did, and what the first one unregisters.
struct Pass {
    // The callbacks are plain function pointers that get no test context, so what they need is
    // static. It outlives each test, and the pointer refers to a test's local object, so all three
    // members must be set again before every pass.
    static inline ClapMainThreadServices* services = nullptr;
    static inline std::vector<int> called;
    static inline int victim = -1;  // timer id or descriptor

    static void CLAP_ABI on_timer(const clap_plugin_t*, clap_id id) {
        called.push_back(static_cast<int>(id));
        // The unregistering happens while the services are still in the middle of the pass that
        // made this call, which is the situation under test.
        if (victim >= 0) services->unregister_timer(static_cast<clap_id>(victim));
        // Cleared so that only the first callback of a pass unregisters anything.
        victim = -1;
    }
    static void CLAP_ABI on_fd(const clap_plugin_t*, int fd, ClapPosixFdFlags) {
        called.push_back(fd);
        if (victim >= 0) services->unregister_fd(victim);
        victim = -1;
    }
};

// A pipe whose read end is ready from the start. The callbacks never read the byte, so it stays
// ready for every later poll.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], "x", 1), 1);  // readable
    }
    ~Pipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

TEST(ClapSamePass, ATimerUnregisteredByAnEarlierCallbackIsNotCalled) {
    ClapMainThreadServices services;
    // Due times are worked out from this one moment and the time handed to fire_timers, so the
    // test never has to sleep.
    const auto start = ClapMainThreadServices::Clock::now();
    clap_id first = CLAP_INVALID_ID, second = CLAP_INVALID_ID;
    ASSERT_TRUE(services.register_timer(10, first, start));
    ASSERT_TRUE(services.register_timer(10, second, start));
    Pass::services = &services;
    Pass::called.clear();
    // The victim is the timer registered second, so the test relies on timers being called in the
    // order of registration.
    Pass::victim = static_cast<int>(second);
    const clap_plugin_timer_support_t timers{Pass::on_timer};
    // At 20 ms both 10 ms timers are due in the same pass. The plug-in may be null because the
    // callbacks ignore it.
    services.fire_timers(nullptr, timers, start + std::chrono::milliseconds(20));
    // The first timer appears once although two of its periods have passed: a pass does not make
    // up for missed firings.
    EXPECT_EQ(Pass::called, std::vector<int>{static_cast<int>(first)});
    EXPECT_EQ(services.timer_count(), 1u);
}

TEST(ClapSamePass, ADescriptorUnregisteredByAnEarlierCallbackIsNotCalled) {
    ClapMainThreadServices services;
    Pipe a, b;
    ASSERT_TRUE(services.register_fd(a.ends[0], kClapPosixFdRead));
    ASSERT_TRUE(services.register_fd(b.ends[0], kClapPosixFdRead));
    Pass::services = &services;
    Pass::called.clear();
    // Both pipes are readable before the poll, so without the unregistering b would be reported as
    // well.
    Pass::victim = b.ends[0];
    const ClapPluginPosixFdSupport fds{Pass::on_fd};
    services.poll_fds(nullptr, fds);
    EXPECT_EQ(Pass::called, std::vector<int>{a.ends[0]});
}

TEST(ClapSamePass, ReleasingEverythingLeavesNothingToCall) {
    ClapMainThreadServices services;
    const auto start = ClapMainThreadServices::Clock::now();
    clap_id id = CLAP_INVALID_ID;
    ASSERT_TRUE(services.register_timer(10, id, start));
    Pipe pipe;
    ASSERT_TRUE(services.register_fd(pipe.ends[0], kClapPosixFdRead));
    // The result counts timers and descriptors together, one of each here.
    EXPECT_EQ(services.release_all(), 2u);
    Pass::services = &services;
    Pass::called.clear();
    Pass::victim = -1;
    const clap_plugin_timer_support_t timers{Pass::on_timer};
    const ClapPluginPosixFdSupport fds{Pass::on_fd};
    // A second is far beyond the 10 ms period and the pipe still holds its byte, so both handlers
    // would be called if either were still registered.
    services.fire_timers(nullptr, timers, start + std::chrono::seconds(1));
    services.poll_fds(nullptr, fds);
    EXPECT_TRUE(Pass::called.empty());
}

}  // namespace
}  // namespace velmora
