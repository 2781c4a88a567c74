// What a VST3 editor view's run-loop registrations make the window wake for,
// and that a view the frame loop does not service asks for nothing (its
// timers would never move on, so the window would never sleep).

#include <gtest/gtest.h>

#include <chrono>

#include "app/plugins/vst3/vst3_editor.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct SilentTimer final : vst3::ComObject<vst3::ITimerHandler> {
    void onTimer() override {}
};
struct SilentWatcher final : vst3::ComObject<vst3::IEventHandler> {
    void onFDIsSet(vst3::FileDescriptor) override {}
};

TEST(Vst3ViewWakeSources, AnAttachedViewWakesForItsEarliestTimerAndItsDescriptors) {
    Vst3EditorView record;
    record.frame = vst3::make_com<vst3::HostPlugFrame>();
    record.attached = true;
    EXPECT_EQ(vst3_view_wake_sources(record), EditorWakeSources{});

    auto slow = vst3::make_com<SilentTimer>();
    auto fast = vst3::make_com<SilentTimer>();
    auto watcher = vst3::make_com<SilentWatcher>();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(record.frame->registerTimer(slow.get(), 500), vst3::kResultOk);
    ASSERT_EQ(record.frame->registerTimer(fast.get(), 30), vst3::kResultOk);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_EQ(record.frame->registerEventHandler(watcher.get(), 17), vst3::kResultOk);

    const EditorWakeSources sources = vst3_view_wake_sources(record);
    ASSERT_TRUE(sources.next_timer);
    EXPECT_GE(*sources.next_timer, before + 30ms);
    EXPECT_LE(*sources.next_timer, after + 30ms);
    EXPECT_EQ(sources.readable, std::vector<int>{17});

    record.attached = false;
    EXPECT_EQ(vst3_view_wake_sources(record), EditorWakeSources{}) << "a view that is not attached";
    record.frame->drop_registrations();
}

TEST(Vst3ViewWakeSources, AViewWithoutAFrameAsksForNothing) {
    Vst3EditorView record;
    record.attached = true;
    EXPECT_EQ(vst3_view_wake_sources(record), EditorWakeSources{});
}

}  // namespace
}  // namespace velmora
