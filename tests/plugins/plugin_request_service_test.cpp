// The per-frame service of a live instance: the plug-in's requests run under
// the holder's lock, its editor's timers and descriptors without it, so a
// block that comes during a redraw still reaches the plug-in.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/mix/plugin_host_requests.h"
#include "support/null_plugin.h"

namespace velmora {
namespace {

// Tries a block from inside each step, as the audio thread would meanwhile.
class BlockDuringService : public testing::NullPlugin {
public:
    const SharedPluginInstance* self = nullptr;
    std::vector<std::pair<const char*, ProcessStatus>>* seen = nullptr;

    void service_host_requests() override { seen->emplace_back("requests", try_block()); }
    void service_editor_callbacks() override { seen->emplace_back("editor", try_block()); }

private:
    // On a thread of its own: the audio thread is never the lock's holder.
    ProcessStatus try_block() {
        ProcessStatus status = ProcessStatus::Ok;
        std::thread([&] {
            std::vector<float> input(4), output(4);
            status = process_shared_effect(*self, input, output, 2, {});
        }).join();
        return status;
    }
};

TEST(PluginRequestService, EditorCallbacksRunWithoutTheHoldersLockForEveryTrackInstance) {
    std::vector<std::pair<const char*, ProcessStatus>> seen;
    std::vector<TrackRuntime> tracks(2);
    const auto add = [&](std::optional<SharedPluginInstance>& slot) {
        auto plugin = std::make_unique<BlockDuringService>();
        BlockDuringService& raw = *plugin;
        slot.emplace(std::move(plugin));
        raw.self = &*slot;
        raw.seen = &seen;
    };
    add(tracks[0].instrument);
    tracks[1].effects.resize(2);  // the first slot stays empty (a built-in effect)
    add(tracks[1].effects[1]);

    service_track_plugin_requests(tracks);
    const std::vector<std::pair<const char*, ProcessStatus>> expected = {
        {"requests", ProcessStatus::LockBusy}, {"editor", ProcessStatus::Ok},
        {"requests", ProcessStatus::LockBusy}, {"editor", ProcessStatus::Ok}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_STREQ(seen[i].first, expected[i].first) << i;
        EXPECT_EQ(seen[i].second, expected[i].second) << i;
    }
}

}  // namespace
}  // namespace velmora
