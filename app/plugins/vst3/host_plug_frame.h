#pragma once
// The frame a VST3 editor view lives in: it takes the view's resize requests
// (IPlugFrame) and is the Linux run loop (IRunLoop) through which the view
// registers its timers and watched file descriptors. Plug-ins refuse to
// attach on Linux without a run loop.
//
// Everything here runs on the thread that owns the editor windows. The
// registered callbacks are called only from `service`, which the editor
// window code calls each frame, never under a plug-in instance's lock, so an
// editor's redraw never makes the audio thread skip the plug-in.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/plugins/vst3/abi.h"
#include "app/plugins/vst3/com_object.h"

namespace velmora::vst3 {

struct ViewSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

// The size of a rectangle in 64 bits: sides of a rectangle with extreme
// corners do not overflow, and a side with its corners swapped is 0.
ViewSize rect_size(const ViewRect& rect);

class HostPlugFrame final : public ComObject<IPlugFrame, IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;

    // IPlugFrame: calls the view's onSize with the requested rectangle and
    // records the request for the window code to fit its windows to. A
    // request made while the host is already inside one of the view's onSize
    // calls is only recorded, so a view that asks again from onSize cannot
    // make the two sides take turns without end.
    tresult resizeView(IPlugView* view, ViewRect* new_size) override;

    // IRunLoop. A handler is held (add-ref'd) from registration until it is
    // unregistered or the frame drops its registrations.
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override;
    tresult unregisterEventHandler(IEventHandler* handler) override;
    tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override;
    tresult unregisterTimer(ITimerHandler* handler) override;

    // Calls each timer that is due at `now` and each handler whose descriptor
    // is readable (or hung up). A callback unregistered earlier in the same
    // pass is skipped; one registered during the pass waits for the next.
    void service(Clock::time_point now = Clock::now());

    // Releases every registration the view left; none of them is called
    // again. The view code does this once the view is removed.
    void drop_registrations();

    // While one lives, the host is inside one of the view's onSize calls:
    // resize requests are only recorded.
    class OnSizeScope {
    public:
        explicit OnSizeScope(HostPlugFrame* frame)
            : frame_(frame), outer_(frame && !std::exchange(frame->in_on_size_, true)) {}
        ~OnSizeScope() {
            if (outer_) frame_->in_on_size_ = false;
        }
        OnSizeScope(const OnSizeScope&) = delete;
        OnSizeScope& operator=(const OnSizeScope&) = delete;

    private:
        HostPlugFrame* frame_;
        bool outer_;
    };

    // The latest size the view asked for; taking clears it.
    std::optional<ViewSize> take_requested_size() { return std::exchange(requested_size_, std::nullopt); }

    // When the earliest timer falls due, and the descriptors being watched:
    // what a frame loop waits on.
    std::optional<Clock::time_point> next_timer_due() const;
    std::vector<FileDescriptor> watched_descriptors() const;
    std::size_t registration_count() const { return timers_.size() + watches_.size(); }

private:
    struct Timer {
        ComPtr<ITimerHandler> handler;
        Clock::duration interval;
        Clock::time_point due;
        bool live = true;
    };
    struct Watch {
        ComPtr<IEventHandler> handler;
        FileDescriptor fd;
        bool live = true;
    };

    void fire_timers(Clock::time_point now);
    void poll_descriptors();

    // Shared with a running pass, which keeps the entries (and so the
    // handlers) alive while it calls them.
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Watch>> watches_;
    std::optional<ViewSize> requested_size_;
    bool in_on_size_ = false;
};

}  // namespace velmora::vst3
