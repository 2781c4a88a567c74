/*
 * Passes a view's resize requests back to it as onSize calls and runs the view's timers and
 * descriptor handlers from the host's frame loop. Registrations sit in two lists of shared
 * entries. `service` walks a copy of each list, timers before descriptors, so a callback may
 * register or unregister without disturbing the loop that called it. The `live` flag tells a
 * running pass that an entry was removed after the copy was made. No lock guards this state, so
 * the calls have to come from one thread.
 */
#include "app/plugins/vst3/host_plug_frame.h"

#include <poll.h>

#include <algorithm>
#include <new>

namespace velmora::vst3 {

ViewSize rect_size(const ViewRect& rect) {
    // Both ends are widened before the subtraction: corners at INT32_MIN and INT32_MAX give
    // 4294967295, which a 32-bit signed difference could not hold. Corners 100 and 40 give -60 and
    // so a side of 0.
    const auto side = [](std::int32_t low, std::int32_t high) -> std::uint64_t {
        const std::int64_t length = std::int64_t{high} - std::int64_t{low};
        return length > 0 ? static_cast<std::uint64_t>(length) : 0;
    };
    return {side(rect.left, rect.right), side(rect.top, rect.bottom)};
}

VELMORA_VST3_CALLS_PLUGIN tresult HostPlugFrame::resizeView(IPlugView* view, ViewRect* new_size) {
    if (!view || !new_size) return kResultFalse;
    // Recorded before the nesting check, so a request made from inside onSize still reaches
    // `take_requested_size`. A later request replaces one not yet taken.
    requested_size_ = rect_size(*new_size);
    if (in_on_size_) return kResultOk;
    ViewRect rect = *new_size;
    const OnSizeScope scope(this);
    view->onSize(&rect);
    return kResultOk;
}

namespace {

template <class Entry, class Handler>
bool is_registered(const std::vector<std::shared_ptr<Entry>>& entries, Handler* handler) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& entry) { return entry->handler.get() == handler; });
}

template <class Entry, class Handler>
tresult unregister(std::vector<std::shared_ptr<Entry>>& entries, Handler* handler) {
    if (!handler) return kInvalidArgument;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry->handler.get() == handler; });
    if (found == entries.end()) return kResultFalse;
    // A pass still holding the entry skips it; the handler is released when
    // the last holder lets the entry go.
    (*found)->live = false;
    entries.erase(found);
    return kResultOk;
}

}  // namespace

tresult HostPlugFrame::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    // One handler has at most one entry in a list, so `unregister`, which erases the first match,
    // leaves none behind.
    if (is_registered(watches_, handler)) return kResultFalse;
    try {
        // A failed allocation becomes a result code, because the caller is plug-in code and a C++
        // exception must not cross that boundary.
        watches_.push_back(std::make_shared<Watch>(Watch{ComPtr<IEventHandler>::share(handler), fd}));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult HostPlugFrame::unregisterEventHandler(IEventHandler* handler) { return unregister(watches_, handler); }

tresult HostPlugFrame::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    if (!handler) return kInvalidArgument;
    if (is_registered(timers_, handler)) return kResultFalse;
    // A zero interval would fire on every pass; one millisecond is the
    // finest a frame loop honours anyway.
    const Clock::duration interval = std::chrono::milliseconds(std::max<TimerInterval>(milliseconds, 1));
    try {
        timers_.push_back(
            std::make_shared<Timer>(Timer{ComPtr<ITimerHandler>::share(handler), interval, Clock::now() + interval}));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kResultOk;
}

tresult HostPlugFrame::unregisterTimer(ITimerHandler* handler) { return unregister(timers_, handler); }

void HostPlugFrame::service(Clock::time_point now) {
    fire_timers(now);
    poll_descriptors();
}

VELMORA_VST3_CALLS_PLUGIN void HostPlugFrame::fire_timers(Clock::time_point now) {
    // onTimer may add or remove timers, which would invalidate iterators into `timers_`; the copy
    // stays as it was.
    const std::vector<std::shared_ptr<Timer>> pass = timers_;
    for (const auto& timer : pass) {
        if (!timer->live || timer->due > now) continue;
        // From now, not from the missed due time: a stalled frame gives one
        // call, not a burst of catch-up calls.
        timer->due = now + timer->interval;
        timer->handler->onTimer();
    }
}

VELMORA_VST3_CALLS_PLUGIN void HostPlugFrame::poll_descriptors() {
    if (watches_.empty()) return;
    const std::vector<std::shared_ptr<Watch>> pass = watches_;
    std::vector<pollfd> polled;
    polled.reserve(pass.size());
    for (const auto& watch : pass) polled.push_back(pollfd{watch->fd, POLLIN, 0});
    // A timeout of 0 makes poll return at once, so the frame does not wait. Nothing ready (0) and
    // an error (-1) both end the pass until the next frame.
    if (::poll(polled.data(), polled.size(), 0) <= 0) return;
    for (std::size_t index = 0; index < pass.size(); ++index) {
        // A closed descriptor (POLLNVAL) is not readable: calling the
        // handler would only make it read from nothing.
        if ((polled[index].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // Tested here and not while `polled` is filled, since a handler called earlier in this
        // loop may have unregistered this one.
        if (!pass[index]->live) continue;
        pass[index]->handler->onFDIsSet(pass[index]->fd);
    }
}

void HostPlugFrame::drop_registrations() {
    // The flags come first: a pass in progress holds its own copies, and clearing the lists alone
    // would not stop it.
    for (const auto& timer : timers_) timer->live = false;
    for (const auto& watch : watches_) watch->live = false;
    timers_.clear();
    watches_.clear();
}

// Empty without timers; the time may already lie in the past, when a timer is overdue.
std::optional<HostPlugFrame::Clock::time_point> HostPlugFrame::next_timer_due() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& timer : timers_) {
        if (!earliest || timer->due < *earliest) earliest = timer->due;
    }
    return earliest;
}

std::vector<FileDescriptor> HostPlugFrame::watched_descriptors() const {
    std::vector<FileDescriptor> descriptors;
    for (const auto& watch : watches_) descriptors.push_back(watch->fd);
    return descriptors;
}

}  // namespace velmora::vst3
