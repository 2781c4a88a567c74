// A plug-in that cannot be activated again after a restart: every block
// answers Inactive and leaves the output as it was, the audio thread
// allocates nothing to say so, and the main thread has the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plugins/clap/clap_instance.h"
#include "support/counting_allocator.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::allocations;
using testing::counting;
using testing::ScopedEnv;
using testing::TempFolder;

TEST(ClapFailedRestart, BlocksAreRefusedUnchangedAndWithoutAllocating) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    ::testing::internal::CaptureStderr();
    auto probe = ClapInstance::load(VELMORA_PROBE_CLAP, "org.velmora.tests.probe", 48000.0, 256, 2, 2);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(probe.ok()) << probe.error();
    ClapInstance& instance = **probe;
    std::vector<float> input(32, 1.0f), output(32, 7.0f);
    ASSERT_EQ(instance.process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
    EXPECT_EQ(instance.last_error(), "");

    ScopedEnv refuse("VELMORA_PROBE_FAIL", std::string("activate"));
    instance.host_requests().restart_requested = true;
    ::testing::internal::CaptureStderr();
    instance.service_host_requests();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(instance.life(), ClapLife::Inactive);
    EXPECT_EQ(instance.last_error(), "CLAP restart failed: the plug-in could not be activated again");
    for (int block = 0; block < 3; ++block) {
        std::fill(output.begin(), output.end(), 7.0f);
        allocations = 0;
        counting = true;
        const ProcessStatus done = instance.process_effect(input, output, 2, {}, {});
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "block " << block;
        EXPECT_EQ(done, ProcessStatus::Inactive) << "block " << block;
        EXPECT_FLOAT_EQ(output[0], 7.0f) << "block " << block;  // left as it was
    }
}

}  // namespace
}  // namespace velmora
