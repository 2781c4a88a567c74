// What the CLAP host calls, in which order, and how it takes refusals: the
// probe plug-in logs every call it gets.

#include <gtest/gtest.h>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/clap/clap_scan.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::position_of;
using testing::probe_calls;
using testing::ScopedEnv;
using testing::TempFolder;

// Runs the probe plug-in through ClapInstance and judges the host by the log the probe writes. A
// ProbeLog first points the probe at a log file in a temporary folder, and VELMORA_PROBE_FAIL
// names the step it should refuse, if any. Then a test loads, processes, services or unloads, and
// searches the recorded calls for their order. The log and the failure setting must be in place
// before the load and outlive the instance, or the first and last calls would be missed.
constexpr const char* kProbeId = "org.velmora.tests.probe";

// The folder comes first because the log path is built from it; on destruction the variable is put
// back before the folder goes. Tests declare this before the instance, so that its last calls are
// still logged.
struct ProbeLog {
    TempFolder temp;
    ScopedEnv log{"VELMORA_PROBE_LOG", (temp / "probe.log").string()};
    std::vector<std::string> calls() const { return probe_calls(temp / "probe.log"); }
    std::string text() const { return testing::read_text(temp / "probe.log"); }
};

// Hands back the whole result instead of asserting, because the refusal test needs the error text.
Result<std::unique_ptr<ClapInstance>> load_probe(std::uint32_t block = 256) {
    ::testing::internal::CaptureStderr();
    auto instance = ClapInstance::load(VELMORA_PROBE_CLAP, kProbeId, 48000.0, block, 2, 2);
    ::testing::internal::GetCapturedStderr();
    return instance;
}

TEST(ClapProbe, LifeFromLoadToUnloadInTheRequiredOrder) {
    ProbeLog log;
    // Keeps a failure set in the surrounding environment from reaching the probe.
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    {
        auto probe = load_probe();
        ASSERT_TRUE(probe.ok()) << probe.error();
        // Only the visible parameter is listed; its default is normalised.
        const auto params = (*probe)->list_params();
        ASSERT_EQ(params.size(), 1u);
        // On a range of 0..2 the normalised default 0.5 stands for a plain volume of 1.
        EXPECT_EQ(params[0], (PluginParamInfo{"Volume", 0.5, 10}));
        (*probe)->set_param(10, 0.25);  // 0..2: plain 0.5
        (*probe)->set_param(20, 0.5);   // hidden, but listed by the plug-in: -24 dB
        std::vector<float> input(64, 1.0f), output(64);
        // The last argument is the frame in the block, which the log must show again as note_on@3.
        const MidiEvent note = midi_note_on_at(0, 60, 100, 3);
        ASSERT_EQ((*probe)->process_effect(input, output, 2, {&note, 1}, {48000.0, 90.0, 96000, true}), ProcessStatus::Ok);
        // 1.0 x 0.5: the volume set before the block already holds within it.
        EXPECT_FLOAT_EQ(output[10], 0.5f);  // input x volume
        (*probe)->prepare_unload();
    }
    const auto calls = log.calls();
    // position_of gives calls.size() when a call is not found, and each search starts at the one
    // before. A missing or misplaced step therefore pushes the later positions to the end, and the
    // check on deinit below covers the whole chain.
    const std::size_t init = position_of(calls, "plugin.init");
    const std::size_t activate = position_of(calls, "plugin.activate", init);
    const std::size_t start = position_of(calls, "plugin.start_processing", activate);
    const std::size_t process = position_of(calls, "plugin.process", start);
    const std::size_t stop = position_of(calls, "plugin.stop_processing", process);
    const std::size_t deactivate = position_of(calls, "plugin.deactivate", stop);
    const std::size_t destroy = position_of(calls, "plugin.destroy", deactivate);
    const std::size_t deinit = position_of(calls, "entry.deinit", destroy);
    // Checked on its own, because the chain starts at plugin.init and the module's entry has to
    // come earlier.
    EXPECT_LT(position_of(calls, "entry.init"), init);
    EXPECT_LT(deinit, calls.size());
    // Stopped once, by the unload preparation, not again when dropped.
    EXPECT_EQ(position_of(calls, "plugin.stop_processing", stop + 1), calls.size());

    const std::string text = log.text();
    // The largest block is the 256 that load_probe passes by default.
    EXPECT_NE(text.find("min=1 max=256"), std::string::npos) << text;
    // Both changes arrive at frame 0, ahead of the note at frame 3, and in plain units: 0.25 of
    // 0..2 is 0.5. The tempo and position are those given to process_effect.
    EXPECT_NE(text.find("events=param@0,param@0,note_on@3 params=10:0.5,20:-24 tempo=90 position=96000"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("order="), std::string::npos) << text;
}

TEST(ClapProbe, RefusalsFailTheLoadOrTheBlock) {
    const struct {
        const char* failure;
        const char* load_error;     // empty: the load succeeds
        ProcessStatus block_status;  // of every block, when loaded
    } cases[] = {
        {"init", "Other error: CLAP instance failed: the plug-in's init failed", ProcessStatus::Ok},
        {"activate", "Other error: CLAP activate failed: Unable to activate", ProcessStatus::Ok},
        {"processing", "", ProcessStatus::StartRefused},
        {"process", "", ProcessStatus::Failed},
    };
    for (const auto& c : cases) {
        ProbeLog log;
        // Made anew for each case, so one refusal does not carry over into the next.
        ScopedEnv failures("VELMORA_PROBE_FAIL", std::string(c.failure));
        auto probe = load_probe();
        if (*c.load_error) {
            ASSERT_FALSE(probe.ok()) << c.failure;
            EXPECT_EQ(probe.error(), c.load_error);
            const auto calls = log.calls();
            // Even a load that fails halfway has to destroy the plug-in it created, and must do so
            // before the module's entry is de-initialised.
            EXPECT_LT(position_of(calls, "plugin.destroy"), position_of(calls, "entry.deinit")) << c.failure;
            EXPECT_LT(position_of(calls, "entry.deinit"), calls.size()) << c.failure;
            continue;
        }
        ASSERT_TRUE(probe.ok()) << probe.error();
        // 7 is a mark that processing would not produce: input 1 at the default volume 1 would
        // give 1.
        std::vector<float> input(32, 1.0f), output(32, 7.0f);
        // Two blocks show that a refusal is reported again and not just the first time.
        for (int block = 0; block < 2; ++block) {
            EXPECT_EQ((*probe)->process_effect(input, output, 2, {}, {}), c.block_status) << c.failure;
            EXPECT_FLOAT_EQ(output[0], 7.0f) << c.failure;  // left as it was
        }
        if (std::string(c.failure) == "processing") {
            // Asked again every block.
            const auto calls = log.calls();
            const std::size_t first = position_of(calls, "plugin.start_processing");
            // The search starts after the first request, so it finds a second one only if the next
            // block asked again.
            EXPECT_LT(position_of(calls, "plugin.start_processing", first + 1), calls.size());
        }
    }
}

TEST(ClapProbe, AModuleIsInitialisedOnceForAllItsInstancesAndScans) {
    ProbeLog log;
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    auto first = load_probe();
    auto second = load_probe();
    ASSERT_TRUE(first.ok() && second.ok());
    // Listing the module while it is in use neither initialises it again nor
    // de-initialises it under the live instances.
    auto listed = scan_clap_file(VELMORA_PROBE_CLAP);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->size(), 1u);
    // Resets the pointer inside the result, which drops the instance; the second one still uses
    // the module, so no entry.deinit may appear yet.
    first->reset();
    EXPECT_EQ(position_of(log.calls(), "entry.deinit"), log.calls().size());
    second->reset();
    const auto calls = log.calls();
    const std::size_t init = position_of(calls, "entry.init");
    // Searching on from just after the first entry.init, nothing is found: two loads and a scan
    // shared one initialisation.
    EXPECT_EQ(position_of(calls, "entry.init", init + 1), calls.size());
    // The last instance was the last user, so dropping it ends the module.
    EXPECT_LT(position_of(calls, "entry.deinit"), calls.size());
}

// The probe asks for its main-thread callback when activated; a restart and
// a flush are asked through the host record.
TEST(ClapProbe, HostRequestsAreCarriedOutWhenServiced) {
    ProbeLog log;
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    auto probe = load_probe();
    ASSERT_TRUE(probe.ok()) << probe.error();
    ClapInstance& instance = **probe;
    // The request made during activation waits in the host record; loading must not carry it out
    // by itself.
    EXPECT_EQ(position_of(log.calls(), "plugin.on_main_thread"), log.calls().size());
    instance.service_host_requests();
    EXPECT_LT(position_of(log.calls(), "plugin.on_main_thread"), log.calls().size());

    // A flush while no block runs hands the queued changes over at once.
    instance.set_param(10, 1.0);
    // Set directly, standing in for the plug-in's own request_flush callback.
    instance.host_requests().flush_requested = true;
    instance.service_host_requests();
    // drain returns how many changes it handed out, so 0 means the flush had already emptied the
    // queue.
    EXPECT_EQ(instance.queued_param_changes().drain([](const ParamChange&) {}), 0u);
    EXPECT_NE(log.text().find("params.flush"), std::string::npos);
    // Normalised 1.0 on the range 0..2 reaches the probe as plain 2.
    EXPECT_NE(log.text().find("params=10:2"), std::string::npos) << log.text();

    std::vector<float> input(16, 1.0f), output(16);
    // A block has to run first, so that the restart finds processing under way and has something
    // to stop.
    ASSERT_EQ(instance.process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
    instance.host_requests().restart_requested = true;
    instance.service_host_requests();
    const auto calls = log.calls();
    // Each search starts at the step before, so the activation found is the one after the restart,
    // not the one from loading.
    const std::size_t process = position_of(calls, "plugin.process");
    const std::size_t stop = position_of(calls, "plugin.stop_processing", process);
    const std::size_t deactivate = position_of(calls, "plugin.deactivate", stop);
    EXPECT_LT(position_of(calls, "plugin.activate", deactivate), calls.size());
    // Processing starts again with the next block.
    ASSERT_EQ(instance.process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
    // Searched from the deactivation on, as the start made for the first block would otherwise
    // satisfy the check.
    EXPECT_LT(position_of(log.calls(), "plugin.start_processing", deactivate), log.calls().size());
    // 1.0 x 2: the volume handed over by the flush is still in force after the restart.
    EXPECT_FLOAT_EQ(output[3], 2.0f);
    EXPECT_EQ(log.text().find("order="), std::string::npos) << log.text();
}

TEST(ClapProbe, UnloadWithoutABlockNeverStopsProcessing) {
    ProbeLog log;
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    {
        // No block runs in this scope, so processing never starts and the unload has nothing to
        // stop.
        auto probe = load_probe();
        ASSERT_TRUE(probe.ok());
        (*probe)->prepare_unload();
    }
    const auto calls = log.calls();
    EXPECT_EQ(position_of(calls, "plugin.stop_processing"), calls.size());
    // Also proves that deactivate was logged, since a missing call would stand at calls.size() and
    // not below destroy.
    EXPECT_LT(position_of(calls, "plugin.deactivate"), position_of(calls, "plugin.destroy"));
}

}  // namespace
}  // namespace velmora
