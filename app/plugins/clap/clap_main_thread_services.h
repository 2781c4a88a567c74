#pragma once
// Timers and watched file descriptors a CLAP plug-in registers with the host
// (its editor needs them). Registration happens on the plug-in's main thread;
// the user-interface thread fires what is due once per frame.

#include <clap/ext/timer-support.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "app/plugins/clap/clap_posix_fd_ext.h"
#include "app/plugins/editor_wake.h"

namespace velmora {

class ClapMainThreadServices {
public:
    using Clock = std::chrono::steady_clock;
    // Shorter periods are raised to this: a timer drives an editor's redraw,
    // not audio.
    static constexpr std::uint32_t kMinimumPeriodMs = 10;

    bool register_timer(std::uint32_t period_ms, clap_id& id, Clock::time_point now = Clock::now());
    bool unregister_timer(clap_id id);
    bool register_fd(int fd, ClapPosixFdFlags flags);
    bool modify_fd(int fd, ClapPosixFdFlags flags);
    bool unregister_fd(int fd);

    // Drops every timer and descriptor; how many there were.
    std::size_t release_all();

    // Calls the plug-in for each timer that is due and for each watched
    // descriptor that is ready (without waiting). The plug-in may register
    // or unregister from inside its callbacks: one unregistered earlier in
    // the same pass is not called (its handler may be freed by then).
    void fire_timers(const clap_plugin_t* plugin, const clap_plugin_timer_support_t& timers, Clock::time_point now);
    void poll_fds(const clap_plugin_t* plugin, const ClapPluginPosixFdSupport& fds);

    // The earliest due timer and the descriptors watched for reading: what
    // the user interface's wait between frames ends at. A descriptor watched
    // only for writing is left out; it is nearly always ready and would keep
    // the window from ever sleeping.
    EditorWakeSources wake_sources() const;

    std::size_t timer_count() const;
    std::size_t fd_count() const;

private:
    bool timer_registered(clap_id id) const;
    bool fd_registered(int fd) const;

    struct Timer {
        clap_id id;
        Clock::duration period;
        Clock::time_point next;
    };
    struct WatchedFd {
        int fd;
        ClapPosixFdFlags flags;
    };
    mutable std::mutex mutex_;
    std::vector<Timer> timers_;
    std::vector<WatchedFd> fds_;
    clap_id next_timer_id_ = 0;
};

}  // namespace velmora
