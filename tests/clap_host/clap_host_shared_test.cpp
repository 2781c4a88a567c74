// The host record a CLAP plug-in talks to: the extensions it offers, the
// requests its callbacks leave (each handed out once), and the timers and
// descriptors its editor registers.

#include <gtest/gtest.h>

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/plugins/clap/clap_host_shared.h"
#include "app/plugins/clap/clap_log_ext.h"
#include "app/plugins/clap/clap_posix_fd_ext.h"

namespace velmora {
namespace {

struct HostFixture : ::testing::Test {
    ClapHostShared shared;
    clap_host_t host = make_clap_host(shared);
    template <class T>
    const T* extension(const char* id) {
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
    EXPECT_EQ(host.get_extension(&host, "clap.unknown"), nullptr);
    EXPECT_EQ(host.get_extension(&host, nullptr), nullptr);
}

TEST_F(HostFixture, RescanFlagsAccumulateUntilTaken) {
    const auto* params = extension<clap_host_params_t>(CLAP_EXT_PARAMS);
    params->rescan(&host, 1);
    params->rescan(&host, 4);
    EXPECT_EQ(take_param_rescan_flags(shared), 5u);
    EXPECT_EQ(take_param_rescan_flags(shared), 0u);
}

TEST_F(HostFixture, GuiRequestsAreHandedOutOnce) {
    const auto* gui = extension<clap_host_gui_t>(CLAP_EXT_GUI);
    EXPECT_TRUE(gui->request_resize(&host, 320, 200));
    EXPECT_TRUE(gui->request_resize(&host, 640, 480));
    EXPECT_EQ(take_gui_resize_request(shared), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);
    gui->request_resize(&host, 0, 0);  // cannot be told from no request
    EXPECT_EQ(take_gui_resize_request(shared), std::nullopt);

    EXPECT_TRUE(gui->request_show(&host));
    EXPECT_TRUE(gui->request_hide(&host));
    EXPECT_TRUE(take_flag(shared.gui_show_requested));
    EXPECT_TRUE(take_flag(shared.gui_hide_requested));
    EXPECT_FALSE(take_flag(shared.gui_show_requested));
    EXPECT_FALSE(take_flag(shared.gui_hide_requested));
}

TEST_F(HostFixture, HostRequestsAreRemembered) {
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
    static inline std::vector<clap_id> fired;
    static inline const clap_host_t* host = nullptr;
    static void CLAP_ABI on_timer(const clap_plugin_t*, clap_id id) {
        fired.push_back(id);
        static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT))
            ->unregister_timer(host, id);
    }
};

TEST_F(HostFixture, TimersFireWhenDueAndMayUnregisterThemselves) {
    const auto* timers = extension<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    clap_id fast = CLAP_INVALID_ID, slow = CLAP_INVALID_ID;
    ASSERT_TRUE(timers->register_timer(&host, 1, &fast));  // raised to the minimum period
    ASSERT_TRUE(timers->register_timer(&host, 1000, &slow));
    EXPECT_NE(fast, slow);
    EXPECT_FALSE(timers->register_timer(&host, 10, nullptr));
    EXPECT_FALSE(timers->unregister_timer(&host, 12345));

    TimerLog::fired.clear();
    TimerLog::host = &host;
    const clap_plugin_timer_support_t plugin_timers{TimerLog::on_timer};
    const auto now = ClapMainThreadServices::Clock::now();
    shared.main_thread.fire_timers(nullptr, plugin_timers, now + std::chrono::milliseconds(5));
    EXPECT_TRUE(TimerLog::fired.empty());
    shared.main_thread.fire_timers(nullptr, plugin_timers, now + std::chrono::milliseconds(50));
    EXPECT_EQ(TimerLog::fired, std::vector<clap_id>{fast});
    EXPECT_EQ(shared.main_thread.timer_count(), 1u);  // the fast one unregistered itself
}

struct FdLog {
    static inline std::vector<std::pair<int, ClapPosixFdFlags>> ready;
    static void CLAP_ABI on_fd(const clap_plugin_t*, int fd, ClapPosixFdFlags flags) { ready.emplace_back(fd, flags); }
};

TEST_F(HostFixture, WatchedDescriptorsAreReportedWhenReady) {
    const auto* fds = extension<ClapHostPosixFdSupport>(kClapExtPosixFdSupport);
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

    EXPECT_TRUE(fds->unregister_fd(&host, pipe_ends[0]));
    FdLog::ready.clear();
    shared.main_thread.poll_fds(nullptr, plugin_fds);
    EXPECT_TRUE(FdLog::ready.empty());
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace velmora
