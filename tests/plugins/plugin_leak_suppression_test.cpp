// The sanitizer build's leak check at exit, with the suppressions every test
// runs under: a block lost inside a plug-in module, even one the host has
// unloaded, is the plug-in's and passes; a block the host loses still fails.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/child_process.h"
#include "support/sanitizer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::exec_body;
using testing::run_in_child;

TEST(PluginLeaks, APluginsLeakPassesWhileTheHostsOwnStillFails) {
    if (!testing::kUnderAddressSanitizer) GTEST_SKIP() << "no leak checker in this build";
    const std::string suppressed = "suppressions=" VELMORA_SOURCE_DIR "/tests/support/plugin_leaks.supp";
    struct Case {
        const char* name;
        const char* mode;
        std::string lsan_options;
        bool passes;
        const char* reported;      // a frame the report names
        const char* not_reported;  // a frame it must not name
    };
    const Case cases[] = {
        // Named, not "<unknown module>": the module stayed mapped.
        {"unsuppressed plug-in leak", "plugin", "", false, "velmora_leak_a_block", nullptr},
        {"plug-in leak", "plugin", suppressed, true, nullptr, nullptr},
        {"plug-in and host leak", "and-host", suppressed, false, "host_loses_a_block", "velmora_leak_a_block"},
    };
    testing::TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ChildOutcome outcome = run_in_child(
            temp.path(), exec_body(VELMORA_LEAK_CHECK_CHILD, {VELMORA_LEAKY_MODULE, c.mode},
                                   {{"LSAN_OPTIONS", c.lsan_options}, {"ASAN_OPTIONS", std::nullopt}}));
        const std::string& report = outcome.stderr_text;
        if (c.passes) {
            EXPECT_TRUE(outcome.exited_with(0)) << report;
            EXPECT_EQ(report.find("LeakSanitizer"), std::string::npos) << report;
        } else {
            EXPECT_FALSE(outcome.exited_with(0)) << report;
            EXPECT_NE(report.find("LeakSanitizer"), std::string::npos) << report;
        }
        if (c.reported != nullptr) EXPECT_NE(report.find(c.reported), std::string::npos) << report;
        if (c.not_reported != nullptr) EXPECT_EQ(report.find(c.not_reported), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace velmora
