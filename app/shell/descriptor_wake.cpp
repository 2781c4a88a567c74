#include "app/shell/descriptor_wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace velmora {
namespace {

// Waits until the stop descriptor (the first entry) or another one is
// ready; true when another one became readable first.
bool wait_for_input(std::vector<pollfd>& watched) {
    for (;;) {
        const int ready = ::poll(watched.data(), watched.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (watched[0].revents != 0) return false;
        bool readable = false;
        for (std::size_t index = 1; index < watched.size(); ++index) {
            if (watched[index].revents & (POLLIN | POLLHUP | POLLERR)) readable = true;
            // A descriptor closed meanwhile would make every poll return at
            // once: it is left out from here on (poll skips negative ones).
            if (watched[index].revents & POLLNVAL) watched[index].fd = -1;
        }
        if (readable) return true;
    }
}

}  // namespace

DescriptorWake::DescriptorWake(std::vector<int> descriptors, std::function<void()> wake) {
    if (descriptors.empty()) return;
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
    // Without a stop signal the thread could not be ended: the wait then
    // ends only at its timeout, as it did before editors had descriptors.
    if (stop_fd_ < 0) return;
    std::vector<pollfd> watched{{stop_fd_, POLLIN, 0}};
    for (const int fd : descriptors) watched.push_back({fd, POLLIN, 0});
    try {
        watcher_ = std::jthread([watched = std::move(watched), wake = std::move(wake)]() mutable {
            if (wait_for_input(watched) && wake) wake();
        });
    } catch (...) {
        ::close(stop_fd_);  // the destructor does not run for a throwing constructor
        throw;
    }
}

DescriptorWake::~DescriptorWake() {
    if (stop_fd_ < 0) return;
    const std::uint64_t one = 1;
    // An eventfd write only fails when the counter would overflow, which one
    // write cannot do.
    [[maybe_unused]] const auto written = ::write(stop_fd_, &one, sizeof one);
    if (watcher_.joinable()) watcher_.join();
    ::close(stop_fd_);
}

}  // namespace velmora
