// The host record a CLAP plug-in talks to: the extensions it offers, the
// requests its callbacks leave (each handed out once), and the timers and
// descriptors its editor registers.

#include <gtest/gtest.h>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/plugins/clap/clap_host_shared.h"
#include "app/plugins/clap/clap_log_ext.h"
#include "app/plugins/clap/clap_posix_fd_ext.h"

namespace velmora {
namespace {

// Plays the plug-in's part against the host record: extension pointers are fetched through
// get_extension, called, and their effect is read back from the ClapHostShared the record was made
// from. The member shared is declared before host because members are built in that order and
// make_clap_host needs it. Requests rest in shared until a take_ function hands them out and
// clears them. Timers and descriptors are kept by shared.main_thread, which the tests step by hand
// with fire_timers and poll_fds. The thread test makes the same callbacks from several threads and
// watches the counter in shared.threads.
struct HostFixture : ::testing::Test {
    ClapHostShared shared;
    clap_host_t host = make_clap_host(shared);
    template <class T>
    const T* extension(const char* id) {
        // The cast cannot check that T belongs to id, so the caller has to pair them correctly.
        return static_cast<const T*>(host.get_extension(&host, id));
    }
};

TEST_F(HostFixture, NamesItselfAndOffersItsExtensionsOnly) {
    EXPECT_STREQ(host.name, "Velmora");
    EXPECT_STREQ(host.vendor, "Velmora");
    EXPECT_STREQ(host.version, "0.1");
    for (const char* id : {CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_GUI, CLAP_EXT_LATENCY, kClapExtLog,
                           CLAP_EXT_TIMER_SUPPORT, kClapExtPosixFdSupport}) {
        EXPECT_NE(host.get_extension(&host, id), nullptr) << id;
    }
    // Both an unknown id and a null id must give null, since a plug-in finds out what is offered
    // by asking.
    EXPECT_EQ(host.get_extension(&host, "clap.unknown"), nullptr);
    EXPECT_EQ(host.get_extension(&host, nullptr), nullptr);
}

TEST_F(HostFixture, RescanFlagsAccumulateUntilTaken) {
    const auto* params = extension<clap_host_params_t>(CLAP_EXT_PARAMS);
    params->rescan(&host, 1);
    params->rescan(&host, 4);
    // 1 and 4 are separate bits, so the two rescans combine to 5, and taking them leaves 0 behind.
    EXPECT_EQ(take_param_rescan_flags(shared), 5u);
    EXPECT_EQ(take_param_rescan_flags(shared), 0u);
}

TEST_F(HostFixture, GuiRequestsAreHandedOutOnce) {
    const auto* gui = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    EXPECT_TRUE(gui->request_resize(&host, 320, 200));
    EXPECT_TRUE(gui->request_resize(&host, 640, 480));
    // Unlike rescan flags, sizes do not add up: 640 x 480 replaces the 320 x 200 that nobody had
    // taken yet.
    EXPECT_EQ(take_gui_resize_request(shared), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);
    gui->request_resize(&host, 0, 0);  // cannot be told from no request
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);

    // Show and hide are kept as two flags, so asking for one does not withdraw the other, and
    // taking one leaves the other set.
    EXPECT_TRUE(gui->request_show(&host));
    EXPECT_TRUE(gui->request_hide(&host));
    EXPECT_TRUE(take_flag(shared.gui_show_requested));
    EXPECT_TRUE(take_flag(shared.gui_hide_requested));
    EXPECT_FALSE(take_flag(shared.gui_show_requested));
    EXPECT_FALSE(take_flag(shared.gui_hide_requested));
}

TEST_F(HostFixture, HostRequestsAreRemembered) {
    // Two of these requests are members of the host record itself and the third goes through the
    // params extension; all three end as flags in shared.
    host.request_callback(&host);
    host.request_restart(&host);
    extension<clap_host_params_t>(CLAP_EXT_PARAMS)->request_flush(&host);
    EXPECT_TRUE(take_flag(shared.callback_requested));
    EXPECT_TRUE(take_flag(shared.restart_requested));
    EXPECT_TRUE(take_flag(shared.flush_requested));
}

// An editor's timers: registered through the host record, fired when due,
// at most once per service, and free to unregister from their own callback.
struct TimerLog {
    // Static, because the plug-in's timer callback is a plain function pointer without room for a
    // context; a test has to clear the list and set host before firing.
    static inline std::vector<clap_id> fired;
    static inline const clap_host_t* host = nullptr;
    static void CLAP_ABI on_timer(const clap_plugin_t*, clap_id id) {
        fired.push_back(id);
        // This runs while fire_timers is still on the stack, so the timer list changes in the
        // middle of the walk that called it.
        static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT))
            ->unregister_timer(host, id);
    }
};

TEST_F(HostFixture, TimersFireWhenDueAndMayUnregisterThemselves) {
    const auto* timers = extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    // Both start at the same invalid id, so the comparison below also fails if registering wrote
    // neither of them.
    clap_id fast = CLAP_INVALID_ID, slow = CLAP_INVALID_ID;
    ASSERT_TRUE(timers->register_timer(&host, 1, &fast));  // raised to the minimum period
    ASSERT_TRUE(timers->register_timer(&host, 1000, &slow));
    EXPECT_NE(fast, slow);
    // Without a place to write the id the plug-in could never unregister the timer, so a null
    // pointer is refused.
    EXPECT_FALSE(timers->register_timer(&host, 10, nullptr));
    EXPECT_FALSE(timers->unregister_timer(&host, 12345));

    TimerLog::fired.clear();
    TimerLog::host = &host;
    const clap_plugin_timer_support_t plugin_timers{TimerLog::on_timer};
    // Taken after registering and moved forward by hand, so the test needs no sleeping. At +5 ms
    // even the timer that asked for 1 ms is silent, because its period was raised; at +50 ms it is
    // due, while the 1000 ms one is not.
    const auto now = ClapMainThreadServices::Clock::now();
    shared.main_thread.fire_timers(nullptr, plugin_timers, now + std::chrono::milliseconds(5));
    EXPECT_TRUE(TimerLog::fired.empty());
    shared.main_thread.fire_timers(nullptr, plugin_timers, now + std::chrono::milliseconds(50));
    EXPECT_EQ(TimerLog::fired, std::vector<clap_id>{fast});
    EXPECT_EQ(shared.main_thread.timer_count(), 1u);  // the fast one unregistered itself
}

struct FdLog {
    // Static for the same reason as TimerLog's list, so it has to be cleared before each check.
    static inline std::vector<std::pair<int, ClapPosixFdFlags>> ready;
    static void CLAP_ABI on_fd(const clap_plugin_t*, int fd, ClapPosixFdFlags flags) { ready.emplace_back(fd, flags); }
};

TEST_F(HostFixture, WatchedDescriptorsAreReportedWhenReady) {
    const auto* fds = extension<ClapHostPosixFdSupport>(kClapExtPosixFdSupport);
    // A pipe lets the test decide when the read end becomes ready: it is silent until something is
    // written to the other end.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    EXPECT_TRUE(fds->register_fd(&host, pipe_ends[0], kClapPosixFdRead));
    EXPECT_FALSE(fds->register_fd(&host, pipe_ends[0], kClapPosixFdRead));  // once
    EXPECT_FALSE(fds->modify_fd(&host, pipe_ends[1], kClapPosixFdRead));    // not watched

    FdLog::ready.clear();
    const ClapPluginPosixFdSupport plugin_fds{FdLog::on_fd};
    shared.main_thread.poll_fds(nullptr, plugin_fds);
    EXPECT_TRUE(FdLog::ready.empty());  // nothing to read yet, and no waiting
    ASSERT_EQ(::write(pipe_ends[1], "x", 1), 1);
    shared.main_thread.poll_fds(nullptr, plugin_fds);
    EXPECT_EQ(FdLog::ready, (std::vector<std::pair<int, ClapPosixFdFlags>>{{pipe_ends[0], kClapPosixFdRead}}));

    // The byte written above was never read, so the read end is still ready; the silence that
    // follows can come only from unregistering.
    EXPECT_TRUE(fds->unregister_fd(&host, pipe_ends[0]));
    FdLog::ready.clear();
    shared.main_thread.poll_fds(nullptr, plugin_fds);
    EXPECT_TRUE(FdLog::ready.empty());
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

// A call the standard keeps off a thread: counted and named, or, where thread
// checks stop the program, its end.
void expect_caught(ClapHostShared& shared, const char* name, const std::function<void()>& call) {
#ifdef VELMORA_THREAD_CHECKS
    // gtest runs the call in a child process here, so the parent's counter does not move.
    EXPECT_DEATH(call(), "called on the wrong thread") << name;
#else
    // The counter is a running total shared by the cases, hence the difference: one wrong call
    // must add exactly one.
    const std::uint32_t before = shared.threads.wrong_thread_calls();
    call();
    EXPECT_EQ(shared.threads.wrong_thread_calls(), before + 1) << name;
    EXPECT_STREQ(shared.threads.last_wrong_thread_call(), name);
#endif
}

TEST_F(HostFixture, CallbacksCheckTheirThread) {
    const auto* params = extension<clap_host_params_t>(CLAP_EXT_PARAMS);
    const auto* state = extension<clap_host_state_t>(CLAP_EXT_STATE);
    const auto* latency = extension<clap_host_latency_t>(CLAP_EXT_LATENCY);
    const auto* timers = extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    const auto* fds = extension<ClapHostPosixFdSupport>(kClapExtPosixFdSupport);
    // Captured by reference: the register_timer case writes it and the unregister_timer case,
    // which comes later in the table, reads it.
    clap_id timer = CLAP_INVALID_ID;
    const struct {
        const char* name;
        // What the calls return is not looked at; a descriptor of -1 is enough, because only the
        // thread check matters.
        std::function<void()> call;
        bool main_thread_only;  // else: anywhere but the audio thread
    } cases[] = {
        {"clap.params.rescan", [&] { params->rescan(&host, 0); }, true},
        {"clap.params.clear", [&] { params->clear(&host, 1, 0); }, true},
        {"clap.state.mark_dirty", [&] { state->mark_dirty(&host); }, true},
        {"clap.latency.changed", [&] { latency->changed(&host); }, true},
        {"clap.timer-support.register_timer", [&] { timers->register_timer(&host, 100, &timer); }, true},
        {"clap.timer-support.unregister_timer", [&] { timers->unregister_timer(&host, timer); }, true},
        {"clap.posix-fd-support.register_fd", [&] { fds->register_fd(&host, -1, kClapPosixFdRead); }, true},
        {"clap.posix-fd-support.modify_fd", [&] { fds->modify_fd(&host, -1, kClapPosixFdRead); }, true},
        {"clap.posix-fd-support.unregister_fd", [&] { fds->unregister_fd(&host, -1); }, true},
        {"clap.params.request_flush", [&] { params->request_flush(&host); }, false},
    };
    for (const auto& c : cases) {
        // The thread that made the record is the main thread.
        const std::uint32_t before = shared.threads.wrong_thread_calls();
        // Allowed for every case in the table, whichever way main_thread_only is set, so the count
        // must stand still.
        c.call();
        EXPECT_EQ(shared.threads.wrong_thread_calls(), before) << c.name;
        // Inside a block, the same thread is the audio thread.
        expect_caught(shared, c.name, [&] {
            // The scope ends with the lambda, so the thread is the main thread again for the next
            // case.
            const ClapAudioThreadScope block;
            c.call();
        });
        // A new thread is neither the main thread nor inside a block: main-thread calls are caught
        // there, while request_flush passes. Joining makes sure the call is over before the
        // counter is read.
        const auto elsewhere = [&] { std::thread(c.call).join(); };
        if (c.main_thread_only) {
            expect_caught(shared, c.name, elsewhere);
        } else {
            // Read anew, because the call inside the block above may have raised the count since
            // before was taken.
            const std::uint32_t caught = shared.threads.wrong_thread_calls();
            elsewhere();
            EXPECT_EQ(shared.threads.wrong_thread_calls(), caught) << c.name;
        }
    }
    // Callbacks the standard lets come from any thread are not checked.
    const auto* gui = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    const std::uint32_t before = shared.threads.wrong_thread_calls();
    std::thread([&] {
        // The strictest setting for these three calls: off the main thread and marked as audio at
        // once.
        const ClapAudioThreadScope block;
        gui->request_show(&host);
        host.request_restart(&host);
        host.request_callback(&host);
    }).join();
    EXPECT_EQ(shared.threads.wrong_thread_calls(), before);
}

}  // namespace
}  // namespace velmora
