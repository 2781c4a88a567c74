// A CLAP instance's life, step by step and thread by thread: the probe
// plug-in logs every call with the thread it came on and marks calls made
// in a state that does not allow them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/plugins/clap/clap_instance.h"
#include "support/probe_log_reader.h"

namespace velmora {
namespace {

using testing::first_word;

// The probe's calls that move its life, with the thread each came on.
struct LifeCall {
    std::string call;
    // The kernel's thread id as the probe logged it, or 0 when the line names none.
    pid_t thread;
    // Lets a whole log be compared with the expected list in one check.
    bool operator==(const LifeCall&) const = default;
};

// gtest prints with this, so a mismatch shows as call@thread instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const LifeCall& call) { return out << call.call << "@" << call.thread; }

// Each test loads the probe on its own thread, which thereby becomes the instance's main thread,
// runs blocks on short-lived other threads, and then holds instance->life() or the probe's log
// against what should have happened.
class ClapLifeTest : public testing::ProbeLogTest {
protected:
    // Gives null after recording the failure, so callers assert on the pointer before they use it.
    std::unique_ptr<ClapInstance> load_probe() {
        ::testing::internal::CaptureStderr();
        auto loaded = ClapInstance::load(VELMORA_PROBE_CLAP, "org.velmora.tests.probe", 48000.0, 256, 2, 2);
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
        return loaded.ok() ? std::move(*loaded) : nullptr;
    }

    // One block on a thread of its own, as the audio callback runs it.
    std::pair<ProcessStatus, pid_t> block_on_audio_thread(ClapInstance& instance) {
        // Written by the thread and read after the join, so it needs no lock. The id is taken
        // inside the thread with gettid, the same kind of id the log holds.
        std::pair<ProcessStatus, pid_t> result{ProcessStatus::Failed, 0};
        std::thread([&] {
            std::vector<float> input(64, 1.0f), output(64);
            result = {instance.process_effect(input, output, 2, {}, {}), ::gettid()};
        }).join();
        return result;
    }

    // Keeps the order of the log and skips calls that do not move the life, so the result can be
    // compared as a sequence.
    std::vector<LifeCall> life_calls() const {
        static const std::vector<std::string> kLifeCalls = {"plugin.activate", "plugin.start_processing",
                                                            "plugin.process", "plugin.stop_processing",
                                                            "plugin.deactivate", "plugin.destroy"};
        std::vector<LifeCall> calls;
        for (const std::string& line : log_lines()) {
            const std::string call = first_word(line);
            if (std::find(kLifeCalls.begin(), kLifeCalls.end(), call) == kLifeCalls.end()) continue;
            const std::size_t thread = line.rfind("thread=");
            // The 7 is the length of "thread=". stoi stops at the first character that is no
            // digit, so fields after the number do not matter: "plugin.process thread=41 x" gives
            // plugin.process and 41.
            calls.push_back({call, thread == std::string::npos ? 0 : std::stoi(line.substr(thread + 7))});
        }
        return calls;
    }
};

TEST_F(ClapLifeTest, StatesFollowEachOtherInOrderOnTheirThreads) {
    const pid_t main_thread = ::gettid();
    auto instance = load_probe();
    ASSERT_TRUE(instance);
    // Loading already activates the plug-in; processing waits for the first block.
    EXPECT_EQ(instance->life(), ClapLife::Active);

    // Each block gets a new thread, so the ids of this one and the later one are kept apart and
    // matched separately in the log.
    const auto [first, audio] = block_on_audio_thread(*instance);
    EXPECT_EQ(first, ProcessStatus::Ok);
    EXPECT_EQ(instance->life(), ClapLife::Processing);

    // A restart asked while processing: stopped, deactivated, activated again;
    // the next block starts processing anew.
    instance->host_requests().restart_requested = true;
    // Runs on the main thread while no block is under way, and ends in Active, not Processing:
    // restarting processing is left to the audio thread.
    instance->service_host_requests();
    EXPECT_EQ(instance->life(), ClapLife::Active);
    const auto [second, audio_again] = block_on_audio_thread(*instance);
    EXPECT_EQ(second, ProcessStatus::Ok);
    EXPECT_EQ(instance->life(), ClapLife::Processing);

    // Stops processing but leaves the plug-in active; deactivating and destroying follow when the
    // instance is dropped.
    instance->prepare_unload();
    EXPECT_EQ(instance->life(), ClapLife::Active);
    // Read before the reset, because the counter lives in the instance.
    EXPECT_EQ(instance->host_requests().threads.wrong_thread_calls(), 0u);
    instance.reset();

    // The holder's lock keeps blocks out while the main thread stops processing.
    const std::vector<LifeCall> expected = {
        {"plugin.activate", main_thread},
        {"plugin.start_processing", audio},
        {"plugin.process", audio},
        {"plugin.stop_processing", main_thread},
        {"plugin.deactivate", main_thread},
        {"plugin.activate", main_thread},
        {"plugin.start_processing", audio_again},
        {"plugin.process", audio_again},
        {"plugin.stop_processing", main_thread},
        {"plugin.deactivate", main_thread},
        {"plugin.destroy", main_thread},
    };
    // The instance is gone by now, so the log also holds the closing deactivate and destroy.
    EXPECT_EQ(life_calls(), expected);
    // The probe writes "order=" on a line when a call came in a state that does not allow it.
    for (const std::string& line : log_lines()) EXPECT_EQ(line.find("order="), std::string::npos) << line;
}

TEST_F(ClapLifeTest, ARefusedStartLeavesTheInstanceActiveAndIsAskedAgain) {
    auto instance = load_probe();
    ASSERT_TRUE(instance);
    {
        // Set after the load, so that loading and activating succeed and only the start of
        // processing is refused. The scope ends before the next block, which then finds the probe
        // willing.
        testing::ScopedEnv refuse("VELMORA_PROBE_FAIL", std::string("processing"));
        EXPECT_EQ(block_on_audio_thread(*instance).first, ProcessStatus::StartRefused);
        // A refusal leaves no lasting failed state; staying Active is what makes the next block
        // ask again.
        EXPECT_EQ(instance->life(), ClapLife::Active);
    }
    EXPECT_EQ(block_on_audio_thread(*instance).first, ProcessStatus::Ok);
    EXPECT_EQ(instance->life(), ClapLife::Processing);
}

TEST_F(ClapLifeTest, ServicingOffTheMainThreadIsCaught) {
    auto instance = load_probe();
    ASSERT_TRUE(instance);
#ifdef VELMORA_THREAD_CHECKS
    // The thread is created and joined inside the death test, so the child process has it to run.
    EXPECT_DEATH(std::thread([&] { instance->service_host_requests(); }).join(), "called on the wrong thread");
#else
    std::thread([&] { instance->service_host_requests(); }).join();
    EXPECT_EQ(instance->host_requests().threads.wrong_thread_calls(), 1u);
    // The name is that of the host's own method: servicing is checked itself, not just the
    // callbacks a plug-in makes.
    EXPECT_STREQ(instance->host_requests().threads.last_wrong_thread_call(), "ClapInstance::service_host_requests");
#endif
}

}  // namespace
}  // namespace velmora
