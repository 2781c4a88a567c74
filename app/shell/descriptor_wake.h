#pragma once
// Ends a sleep of the user-interface thread when a descriptor has input:
// while one lives, a thread of its own waits on the descriptors and calls
// the wake function once the first of them is readable (or hung up, or in
// error), then ends. The window's event wait cannot watch a plug-in's
// descriptors itself, so the wake function posts it an empty event.

#include <functional>
#include <thread>
#include <vector>

namespace velmora {

class DescriptorWake {
public:
    // No descriptors: nothing is watched and no thread starts. The wake
    // function runs on the watching thread.
    DescriptorWake(std::vector<int> descriptors, std::function<void()> wake);
    // Stops the watch (without calling the wake function when nothing was
    // readable) and waits for its thread.
    ~DescriptorWake();

    DescriptorWake(const DescriptorWake&) = delete;
    DescriptorWake& operator=(const DescriptorWake&) = delete;

private:
    int stop_fd_ = -1;  // an eventfd the destructor signals
    std::jthread watcher_;
};

}  // namespace velmora
