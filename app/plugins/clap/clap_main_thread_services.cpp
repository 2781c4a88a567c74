/*
 * Keeps a plug-in's timers and watched descriptors in two lists under one mutex, and calls the
 * plug-in back for those that are due or ready. A firing pass collects its candidates under the
 * lock, releases it, then looks each one up again just before its callback. The mutex is not
 * recursive, so a callback made while holding it could deadlock on registering or unregistering.
 */
#include "app/plugins/clap/clap_main_thread_services.h"

#include <poll.h>

#include <algorithm>

namespace velmora {

bool ClapMainThreadServices::register_timer(std::uint32_t period_ms, clap_id& id, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Ids count up from 0 and are not reused, even after release_all, so a stale id cannot match a
    // newer timer. At the invalid id registration fails and `id` stays unwritten.
    if (next_timer_id_ == CLAP_INVALID_ID) return false;
    const auto period = std::chrono::milliseconds(std::max(period_ms, kMinimumPeriodMs));
    id = next_timer_id_++;
    timers_.push_back({id, period, now + period});
    return true;
}

bool ClapMainThreadServices::unregister_timer(clap_id id) {
    std::lock_guard lock(mutex_);
    return std::erase_if(timers_, [&](const Timer& timer) { return timer.id == id; }) > 0;
}

bool ClapMainThreadServices::register_fd(int fd, ClapPosixFdFlags flags) {
    std::lock_guard lock(mutex_);
    // The number is the key for modifying, unregistering and the check before a callback, so each
    // descriptor has one entry at most.
    if (fd < 0 || std::any_of(fds_.begin(), fds_.end(), [&](const WatchedFd& watched) { return watched.fd == fd; })) {
        return false;
    }
    fds_.push_back({fd, flags});
    return true;
}

bool ClapMainThreadServices::modify_fd(int fd, ClapPosixFdFlags flags) {
    std::lock_guard lock(mutex_);
    for (WatchedFd& watched : fds_) {
        if (watched.fd == fd) {
            watched.flags = flags;
            return true;
        }
    }
    return false;
}

bool ClapMainThreadServices::unregister_fd(int fd) {
    std::lock_guard lock(mutex_);
    return std::erase_if(fds_, [&](const WatchedFd& watched) { return watched.fd == fd; }) > 0;
}

void ClapMainThreadServices::fire_timers(const clap_plugin_t* plugin, const clap_plugin_timer_support_t& timers,
                                         Clock::time_point now) {
    if (!timers.on_timer) return;
    std::vector<clap_id> due;
    {
        std::lock_guard lock(mutex_);
        for (Timer& timer : timers_) {
            if (timer.next > now) continue;
            due.push_back(timer.id);
            // Once per frame at most: a late frame does not fire a burst.
            timer.next = now + timer.period;
        }
    }
    // Outside the lock: the plug-in may unregister from its callback.
    for (const clap_id id : due) {
        if (timer_registered(id)) timers.on_timer(plugin, id);
    }
}

void ClapMainThreadServices::poll_fds(const clap_plugin_t* plugin, const ClapPluginPosixFdSupport& fds) {
    if (!fds.on_fd) return;
    std::vector<pollfd> watched;
    {
        std::lock_guard lock(mutex_);
        for (const WatchedFd& fd : fds_) {
            const short events = static_cast<short>(((fd.flags & kClapPosixFdRead) ? POLLIN : 0) |
                                                    ((fd.flags & kClapPosixFdWrite) ? POLLOUT : 0));
            watched.push_back({fd.fd, events, 0});
        }
    }
    // The zero timeout makes poll return at once. When nothing is ready or poll fails, the pass
    // ends without callbacks and the descriptors stay registered.
    if (watched.empty() || ::poll(watched.data(), watched.size(), 0) <= 0) return;
    for (const pollfd& ready : watched) {
        ClapPosixFdFlags flags = 0;
        if (ready.revents & POLLIN) flags |= kClapPosixFdRead;
        if (ready.revents & POLLOUT) flags |= kClapPosixFdWrite;
        // poll reports these conditions unasked, so even a descriptor watched with no flags can
        // get an error callback. Data left at a hang-up gives read and error together, 1 | 4 = 5.
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= kClapPosixFdError;
        if (flags && fd_registered(ready.fd)) fds.on_fd(plugin, ready.fd, flags);
    }
}

EditorWakeSources ClapMainThreadServices::wake_sources() const {
    std::lock_guard lock(mutex_);
    EditorWakeSources sources;
    for (const Timer& timer : timers_) {
        // The time may already have passed if the timer has not been fired yet.
        if (!sources.next_timer || timer.next < *sources.next_timer) sources.next_timer = timer.next;
    }
    for (const WatchedFd& watched : fds_) {
        if (watched.flags & kClapPosixFdRead) sources.readable.push_back(watched.fd);
    }
    return sources;
}

std::size_t ClapMainThreadServices::release_all() {
    std::lock_guard lock(mutex_);
    const std::size_t count = timers_.size() + fds_.size();
    timers_.clear();
    fds_.clear();
    return count;
}

// Takes the lock itself, so the caller must not hold it.
bool ClapMainThreadServices::timer_registered(clap_id id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& timer) { return timer.id == id; });
}

bool ClapMainThreadServices::fd_registered(int fd) const {
    std::lock_guard lock(mutex_);
    return std::any_of(fds_.begin(), fds_.end(), [&](const WatchedFd& watched) { return watched.fd == fd; });
}

std::size_t ClapMainThreadServices::timer_count() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::size_t ClapMainThreadServices::fd_count() const {
    std::lock_guard lock(mutex_);
    return fds_.size();
}

}  // namespace velmora
