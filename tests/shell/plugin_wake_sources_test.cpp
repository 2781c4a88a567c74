// What the window wakes for on behalf of the plug-ins the tracks hold: every
// live instrument and effect counts, and asking never waits for an
// instance's lock (the audio thread may be holding it for a block).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/null_plugin.h"
#include "support/sandboxed_app.h"
#include "app/shell/plugin_wake_commands.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class WakingPlugin : public testing::NullPlugin {
public:
    explicit WakingPlugin(EditorWakeSources sources) : sources_(std::move(sources)) {}
    EditorWakeSources editor_wake_sources() const override { return sources_; }

private:
    EditorWakeSources sources_;
};

SharedPluginInstance waking(EditorWakeSources sources) {
    return SharedPluginInstance(std::make_unique<WakingPlugin>(std::move(sources)));
}

using PluginWakeSources = testing::SandboxedApp;

TEST_F(PluginWakeSources, MergesEveryLiveInstrumentAndEffect) {
    const auto t0 = std::chrono::steady_clock::now() + 1h;
    app.track_runtimes.clear();
    app.track_runtimes.resize(3);
    app.track_runtimes[0].instrument = waking({t0 + 40ms, {5}});
    app.track_runtimes[0].effects.resize(2);  // the first slot stays empty (a built-in effect)
    app.track_runtimes[0].effects[1] = waking({t0 + 10ms, {5, 8}});
    app.track_runtimes[1].instrument = waking({});  // an editor that needs nothing
    app.track_runtimes[2].effects.push_back(waking({std::nullopt, {9}}));

    const EditorWakeSources expected{t0 + 10ms, {5, 8, 9}};
    EXPECT_EQ(plugin_wake_sources(app), expected);
}

// Tries a block from inside the question, as the audio thread would
// meanwhile: it must find the instance's lock free.
class BlockWhileAsked : public testing::NullPlugin {
public:
    const SharedPluginInstance* self = nullptr;
    ProcessStatus* seen = nullptr;

    EditorWakeSources editor_wake_sources() const override {
        // On a thread of its own: the audio thread is never the lock's holder.
        std::thread([this] {
            std::vector<float> input(4), output(4);
            *seen = process_shared_effect(*self, input, output, 2, {});
        }).join();
        return {};
    }
};

TEST_F(PluginWakeSources, AskingLeavesTheInstancesLockToTheAudioThread) {
    ProcessStatus seen = ProcessStatus::LockBusy;
    auto plugin = std::make_unique<BlockWhileAsked>();
    BlockWhileAsked& raw = *plugin;
    app.track_runtimes.clear();
    app.track_runtimes.resize(1);
    app.track_runtimes[0].instrument.emplace(std::move(plugin));
    raw.self = &*app.track_runtimes[0].instrument;
    raw.seen = &seen;

    plugin_wake_sources(app);
    EXPECT_EQ(seen, ProcessStatus::Ok);
}

TEST_F(PluginWakeSources, NothingWithoutPlugins) {
    app.track_runtimes.clear();
    app.track_runtimes.resize(2);
    EXPECT_EQ(plugin_wake_sources(app), EditorWakeSources{});
}

}  // namespace
}  // namespace velmora
