// The editor frame's run loop and resize requests, driven with host-side
// handler and view objects so that each case controls exactly what the
// "plug-in" does from inside its callbacks.

#include "app/plugins/vst3/host_plug_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <vector>

namespace velmora::vst3 {
namespace {

using namespace std::chrono_literals;
using Clock = HostPlugFrame::Clock;

struct Events {
    std::vector<std::string> calls;
    int destroyed = 0;
};

class Timer final : public ComObject<ITimerHandler> {
public:
    Timer(Events& events, std::string name) : events_(events), name_(std::move(name)) {}
    ~Timer() override { ++events_.destroyed; }
    void onTimer() override {
        events_.calls.push_back(name_);
        // The name is logged before the hook runs, so a hook that unregisters its own timer still
        // leaves a trace of the call.
        if (on_call) on_call();
    }
    std::function<void()> on_call;

private:
    Events& events_;
    std::string name_;
};

class Watcher final : public ComObject<IEventHandler> {
public:
    explicit Watcher(Events& events) : events_(events) {}
    ~Watcher() override { ++events_.destroyed; }
    void onFDIsSet(FileDescriptor fd) override { events_.calls.push_back("fd " + std::to_string(fd)); }

private:
    Events& events_;
};

class Pipe {
public:
    // EXPECT is used because a fatal ASSERT returns from the function, which a constructor does
    // not allow.
    Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
    ~Pipe() {
        for (int end : ends_) {
            if (end >= 0) ::close(end);
        }
    }
    int read_end() const { return ends_[0]; }
    // The byte is never read back, so the pipe still holds data after a service pass.
    void put() { ASSERT_EQ(::write(ends_[1], "x", 1), 1); }
    // Storing -1 keeps the destructor from closing the same number twice; by then it could belong
    // to another open file.
    void close_read_end() { ::close(std::exchange(ends_[0], -1)); }

private:
    int ends_[2] = {-1, -1};
};

TEST(HostPlugFrameRunLoop, HoldsAHandlerFromRegistrationToUnregistration) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    auto timer = make_com<Timer>(events, "timer");
    auto watcher = make_com<Watcher>(events);
    Pipe pipe;
    ASSERT_EQ(frame->registerTimer(timer.get(), 10), kResultOk);
    ASSERT_EQ(frame->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);
    // Unregistering goes by handler address, so the raw pointers are saved before the owning ones
    // are reset. From there on only the frame's references keep them valid.
    Timer* timer_pointer = timer.get();
    Watcher* watcher_pointer = watcher.get();
    timer.reset();
    watcher.reset();
    EXPECT_EQ(events.destroyed, 0) << "the frame keeps registered handlers alive";

    EXPECT_EQ(frame->unregisterTimer(timer_pointer), kResultOk);
    EXPECT_EQ(events.destroyed, 1);
    EXPECT_EQ(frame->unregisterEventHandler(watcher_pointer), kResultOk);
    EXPECT_EQ(events.destroyed, 2);
    EXPECT_EQ(frame->registration_count(), 0u);
}

TEST(HostPlugFrameRunLoop, RefusesBadAndRepeatedRegistrations) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    auto timer = make_com<Timer>(events, "timer");
    auto watcher = make_com<Watcher>(events);
    EXPECT_EQ(frame->registerTimer(nullptr, 10), kInvalidArgument);
    // Descriptor 0 is a legal number, so the null handler alone causes this refusal; the next line
    // has a good handler and a bad descriptor.
    EXPECT_EQ(frame->registerEventHandler(nullptr, 0), kInvalidArgument);
    EXPECT_EQ(frame->registerEventHandler(watcher.get(), -1), kInvalidArgument);
    EXPECT_EQ(frame->unregisterTimer(timer.get()), kResultFalse) << "never registered";
    ASSERT_EQ(frame->registerTimer(timer.get(), 10), kResultOk);
    // A repeat answers kResultFalse, not kInvalidArgument, and leaves the first registration in
    // place: the count below stays at 1.
    EXPECT_EQ(frame->registerTimer(timer.get(), 10), kResultFalse);
    EXPECT_EQ(frame->registration_count(), 1u);
}

TEST(HostPlugFrameRunLoop, FiresATimerOncePerIntervalWithoutCatchingUp) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    auto timer = make_com<Timer>(events, "timer");
    // Read before registering, so the due time is at least start + 50ms however long the
    // registration takes, and a pass at exactly start is too early.
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(frame->registerTimer(timer.get(), 50), kResultOk);
    frame->service(start);
    EXPECT_TRUE(events.calls.empty()) << "not due yet";
    ASSERT_TRUE(frame->next_timer_due().has_value());
    EXPECT_GE(*frame->next_timer_due(), start + 50ms);

    // A frame that stalled for ten intervals gives one call.
    frame->service(start + 500ms);
    EXPECT_EQ(events.calls.size(), 1u);
    // Only 20 ms have gone by since the pass at 500. A timer moved on by one interval from its old
    // due time would stand near 100 and fire again here; 560 is past the next interval and does
    // fire.
    frame->service(start + 520ms);
    EXPECT_EQ(events.calls.size(), 1u);
    frame->service(start + 560ms);
    EXPECT_EQ(events.calls.size(), 2u);
}

TEST(HostPlugFrameRunLoop, SkipsACallbackUnregisteredEarlierInThePass) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    auto first = make_com<Timer>(events, "first");
    auto second = make_com<Timer>(events, "second");
    ASSERT_EQ(frame->registerTimer(first.get(), 1), kResultOk);
    ASSERT_EQ(frame->registerTimer(second.get(), 1), kResultOk);
    Timer* second_pointer = second.get();
    // If the frame dropped this reference in the middle of the pass, the loop could go on to a
    // destroyed handler.
    second.reset();  // the frame holds the only reference now
    Timer* first_pointer = first.get();
    // Raw pointers are captured on purpose. The hook is stored inside the first timer, so an
    // owning capture would make that timer hold itself and the destroyed count would never reach
    // 2.
    first->on_call = [&frame, first_pointer, second_pointer] {
        frame->unregisterTimer(second_pointer);
        // And itself: it must survive its own unregistration until it returns.
        frame->unregisterTimer(first_pointer);
    };
    first.reset();

    // One second ahead puts both 1 ms timers past due, so "second" is missing from the log because
    // it was unregistered, not because it was early.
    frame->service(Clock::now() + 1s);
    EXPECT_EQ(events.calls, std::vector<std::string>{"first"});
    EXPECT_EQ(events.destroyed, 2) << "both released once the pass ended";
    EXPECT_EQ(frame->registration_count(), 0u);
}

TEST(HostPlugFrameRunLoop, CallsAWatcherOnlyWhenItsDescriptorIsReadable) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    auto watcher = make_com<Watcher>(events);
    Pipe pipe;
    ASSERT_EQ(frame->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);
    EXPECT_EQ(frame->watched_descriptors(), std::vector<FileDescriptor>{pipe.read_end()});
    frame->service();
    EXPECT_TRUE(events.calls.empty());
    pipe.put();
    frame->service();
    EXPECT_EQ(events.calls, std::vector<std::string>{"fd " + std::to_string(pipe.read_end())});

    // A descriptor the plug-in closed without unregistering is not readable.
    events.calls.clear();
    pipe.close_read_end();
    frame->service();
    // The byte is still unread, so the empty log comes from the closed descriptor and not from a
    // drained pipe.
    EXPECT_TRUE(events.calls.empty());
}

TEST(HostPlugFrameRunLoop, DroppedRegistrationsAreReleasedAndNeverCalled) {
    Events events;
    auto frame = make_com<HostPlugFrame>();
    Pipe pipe;
    {
        auto timer = make_com<Timer>(events, "timer");
        auto watcher = make_com<Watcher>(events);
        ASSERT_EQ(frame->registerTimer(timer.get(), 1), kResultOk);
        ASSERT_EQ(frame->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);
    }
    // With a byte waiting here and a pass one second ahead below, both handlers would be due if
    // either registration were left.
    pipe.put();
    frame->drop_registrations();
    EXPECT_EQ(events.destroyed, 2);
    frame->service(Clock::now() + 1s);
    EXPECT_TRUE(events.calls.empty());
    EXPECT_FALSE(frame->next_timer_due().has_value());
}

// A view that records its onSize calls and can ask its frame again from
// inside one, as some plug-ins do.
class SizedView final : public ComObject<IPlugView> {
public:
    tresult isPlatformTypeSupported(FIDString) override { return kResultOk; }
    tresult attached(void*, FIDString) override { return kResultOk; }
    tresult removed() override { return kResultOk; }
    tresult onWheel(float) override { return kResultFalse; }
    tresult onKeyDown(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult onKeyUp(char16, std::int16_t, std::int16_t) override { return kResultFalse; }
    tresult getSize(ViewRect*) override { return kResultFalse; }
    tresult onSize(ViewRect* rect) override {
        told.push_back(*rect);
        if (frame && ask_again) {
            // Each request is 10 larger than the rect just told, so a frame that answered nested
            // requests with another onSize would recurse without end.
            ViewRect bigger{0, 0, rect->right + 10, rect->bottom + 10};
            frame->resizeView(this, &bigger);
        }
        return on_size_result;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* new_frame) override {
        frame = new_frame;
        return kResultOk;
    }
    tresult canResize() override { return kResultOk; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }

    std::vector<ViewRect> told;
    // Not reference counted: the test must keep the frame alive while the view may call it.
    IPlugFrame* frame = nullptr;
    bool ask_again = false;
    tresult on_size_result = kResultOk;
};

TEST(HostPlugFrameResize, TellsTheViewTheRequestedRectAndRecordsIt) {
    auto frame = make_com<HostPlugFrame>();
    auto view = make_com<SizedView>();
    // The view turns the size down, which must change neither resizeView's result nor the recorded
    // size.
    view->on_size_result = kResultFalse;
    ViewRect rect{0, 0, 800, 600};
    EXPECT_EQ(frame->resizeView(view.get(), &rect), kResultOk) << "whatever onSize answered";
    ASSERT_EQ(view->told.size(), 1u);
    EXPECT_EQ(view->told[0].right, 800);
    EXPECT_EQ(view->told[0].bottom, 600);
    EXPECT_EQ(frame->take_requested_size(), (ViewSize{800, 600}));
    EXPECT_FALSE(frame->take_requested_size().has_value()) << "taking clears it";

    // With either pointer null the call is refused before any onSize, so the told count stays at
    // 1.
    EXPECT_EQ(frame->resizeView(nullptr, &rect), kResultFalse);
    EXPECT_EQ(frame->resizeView(view.get(), nullptr), kResultFalse);
    EXPECT_EQ(view->told.size(), 1u);
}

TEST(HostPlugFrameResize, ARequestFromInsideOnSizeIsOnlyRecorded) {
    auto frame = make_com<HostPlugFrame>();
    auto view = make_com<SizedView>();
    view->setFrame(frame.get());
    view->ask_again = true;
    ViewRect rect{0, 0, 400, 300};
    EXPECT_EQ(frame->resizeView(view.get(), &rect), kResultOk);
    EXPECT_EQ(view->told.size(), 1u) << "the nested request did not call onSize again";
    // The nested request replaces the outer 400 x 300: 400 + 10 by 300 + 10.
    EXPECT_EQ(frame->take_requested_size(), (ViewSize{410, 310}));

    // The same while the host itself is telling the view a size.
    ViewRect host_rect{0, 0, 500, 400};
    {
        // The scope marks a host-made onSize, which does not pass through resizeView. The view's
        // request for 510 x 410 is then recorded without a third onSize call.
        const HostPlugFrame::OnSizeScope scope(frame.get());
        view->onSize(&host_rect);
    }
    EXPECT_EQ(view->told.size(), 2u);
    EXPECT_EQ(frame->take_requested_size(), (ViewSize{510, 410}));
}

TEST(ViewRectSize, SidesIn64BitsAndNeverNegative) {
    struct Case {
        ViewRect rect;
        ViewSize size;
    };
    // A reversed side counts as 0 and leaves the other alone: 5 - 10 gives 0 while 50 - 10 gives
    // 40. The full range, 2147483647 - (-2147483648) = 4294967295, overflows a signed 32-bit
    // subtraction but fits the unsigned result.
    const Case cases[] = {
        {{0, 0, 800, 600}, {800, 600}},
        {{10, 10, 5, 50}, {0, 40}},
        {{-20, -10, 20, 10}, {40, 20}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {4294967295u, 4294967295u}},
        {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect_size(c.rect), c.size) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                             << c.rect.bottom;
    }
}

}  // namespace
}  // namespace velmora::vst3
