// Warm-up blocks through the live plug-ins before a stream starts, read back
// from the probe plug-in's log of every process call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/live/plugin_warm_up.h"
#include "app/plugins/clap/clap_instance.h"
#include "support/probe_log_reader.h"

namespace velmora {
namespace {

using testing::first_word;
using testing::ScopedEnv;

// The number after "name=" in a log line; -1 when it has none.
int field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return -1;
    return std::stoi(line.substr(at + name.size() + 2));
}

class PluginWarmUpTest : public testing::ProbeLogTest {
protected:
    // A probe instance, an instrument or a stereo effect, and the instance
    // number its log lines carry.
    std::pair<SharedPluginInstance, int> probe(bool instrument) {
        ScopedEnv kind("VELMORA_PROBE_KIND", instrument ? std::optional<std::string>("instrument") : std::nullopt);
        auto loaded = ClapInstance::load(VELMORA_PROBE_CLAP, "org.velmora.tests.probe", 48000.0, 256,
                                         instrument ? 0 : 2, 2);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return {SharedPluginInstance(std::move(*loaded)), field(last_line("plugin.init"), "instance")};
    }

    // (instance, frames) of every process call so far, in order.
    std::vector<std::pair<int, int>> process_calls() const {
        std::vector<std::pair<int, int>> calls;
        for (const std::string& line : log_lines()) {
            if (first_word(line) == "plugin.process") calls.emplace_back(field(line, "instance"), field(line, "frames"));
        }
        return calls;
    }
};

TEST_F(PluginWarmUpTest, EachPassRunsEveryInstrumentThenItsEffectsTrackByTrack) {
    std::vector<TrackRuntime> tracks(3);
    const auto [synth1, s1] = probe(true);
    const auto [effect1, e1] = probe(false);
    const auto [synth2, s2] = probe(true);
    const auto [effect2, e2] = probe(false);
    tracks[0].instrument = synth1;
    tracks[0].effects = {effect1};
    // A track without plug-ins, and an effect slot left empty, are passed over.
    tracks[1].effects = {std::nullopt};
    tracks[2].instrument = synth2;
    tracks[2].effects = {std::nullopt, effect2};

    warm_up_plugins(tracks, 2, 128, 2);

    const std::vector<std::pair<int, int>> expected = {{s1, 128}, {e1, 128}, {s2, 128}, {e2, 128},
                                                       {s1, 128}, {e1, 128}, {s2, 128}, {e2, 128}};
    EXPECT_EQ(process_calls(), expected);
}

TEST_F(PluginWarmUpTest, NothingRunsWhenAnyCountIsZero) {
    std::vector<TrackRuntime> tracks(1);
    tracks[0].instrument = probe(true).first;
    tracks[0].effects = {probe(false).first};
    const struct {
        std::size_t channels, frames, passes;
    } cases[] = {{0, 128, 2}, {2, 0, 2}, {2, 128, 0}};
    for (const auto& c : cases) warm_up_plugins(tracks, c.channels, c.frames, c.passes);
    EXPECT_TRUE(process_calls().empty());
}

}  // namespace
}  // namespace velmora
