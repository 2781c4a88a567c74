// The module registry under two threads that take the same module into use
// and let it go again and again: the entry is never initialised a second
// time before its de-initialisation, and never de-initialised when it was
// not initialised.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/plugins/clap/clap_module.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(ClapModuleRegistry, OpeningAndClosingFromTwoThreadsKeepsInitAndDeinitPaired) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    constexpr int kRounds = 1000;
    const auto hammer = [] {
        for (int round = 0; round < kRounds; ++round) {
            ClapModuleLoad load = acquire_clap_module(VELMORA_PROBE_CLAP);
            if (!load.module) return;
        }
    };
    {
        std::jthread first(hammer);
        std::jthread second(hammer);
    }
    // A fresh acquire still works after the storm, and the last release ends it.
    ASSERT_TRUE(acquire_clap_module(VELMORA_PROBE_CLAP).module);

    const std::string text = testing::read_text(temp / "probe.log");
    EXPECT_EQ(text.find("count=2"), std::string::npos) << "initialised twice";
    EXPECT_EQ(text.find("order=not_initialised"), std::string::npos) << "de-initialised while not initialised";
    const auto calls = testing::probe_calls(temp / "probe.log");
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const char* expected = i % 2 == 0 ? "entry.init" : "entry.deinit";
        ASSERT_EQ(calls[i], expected) << "call " << i;
    }
}

}  // namespace
}  // namespace velmora
