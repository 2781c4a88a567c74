// Listing what a CLAP module offers, against small fixture modules with the
// shapes a scan must cope with.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/plugins/clap/clap_scan.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

// Joins the path without checking that the file exists, which the missing.clap case depends on.
std::string fixture(const char* name) { return (fs::path(VELMORA_CLAP_FIXTURE_DIR) / name).string(); }

// Points the fixture modules at a log file in a folder of its own, so it must be created before
// the scan it observes. The folder is declared first because the variable's value is built from
// it.
struct EntryLog {
    TempFolder temp;
    ScopedEnv log{"VELMORA_CLAP_FIXTURE_LOG", (temp / "entry.log").string()};
    // No log file reads as an empty string, which is how a module whose entry was never called
    // appears.
    std::string calls() const { return fs::exists(temp / "entry.log") ? testing::read_text(temp / "entry.log") : ""; }
};

TEST(ClapScan, ListsDescriptorsInOrderSkippingNullOnes) {
    EntryLog log;
    auto plugins = scan_clap_file(fixture("three_listed.clap"));
    ASSERT_TRUE(plugins.ok()) << plugins.error();
    // The second entry has an empty id and a general name: a plug-in that gives so little is still
    // listed, while null descriptors are not.
    const std::vector<ClapPluginInfo> expected = {{"velmora.fixture.one", "Fixture One"}, {"", "CLAP Plugin"}};
    EXPECT_EQ(*plugins, expected);
    // Compared before first_clap_plugin opens the same module, whose calls would go to the same
    // log.
    EXPECT_EQ(log.calls(), "init\nget_factory\ndeinit\n");

    auto first = first_clap_plugin(fixture("three_listed.clap"));
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, "velmora.fixture.one");
}

TEST(ClapScan, ListsTheTestPlugins) {
    const struct {
        const char* module;
        ClapPluginInfo plugin;
    } cases[] = {
        {VELMORA_TEST_SYNTH_CLAP, {"org.velmora.tests.synth", "VelmoraTestSynth"}},
        {VELMORA_TEST_GAIN_CLAP, {"org.velmora.tests.gain", "VelmoraTestGain"}},
    };
    for (const auto& c : cases) {
        auto plugins = scan_clap_file(c.module);
        ASSERT_TRUE(plugins.ok()) << plugins.error();
        // Comparing whole vectors also shows that each module lists exactly one plug-in.
        EXPECT_EQ(*plugins, std::vector<ClapPluginInfo>{c.plugin});
    }
}

TEST(ClapScan, FailuresNameTheirCauseAndDeinitFollowsASuccessfulInit) {
    const struct {
        const char* module;
        const char* error;
        const char* calls;
    } cases[] = {
        {"no_factory.clap", "Plugin error: CLAP factory not found", "init\nget_factory\ndeinit\n"},
        {"init_refused.clap", "Plugin error: CLAP init failed", "init\n"},
        {"missing.clap", "Plugin error: CLAP path not found", ""},
    };
    for (const auto& c : cases) {
        // A new log for each case keeps one module's calls out of the next one's expectation.
        EntryLog log;
        auto plugins = scan_clap_file(fixture(c.module));
        ASSERT_FALSE(plugins.ok()) << c.module;
        EXPECT_EQ(plugins.error(), c.error);
        // Once init has succeeded, deinit is due even when no factory is found; after a refused
        // init it must not be called. The missing file gets no calls at all.
        EXPECT_EQ(log.calls(), c.calls) << c.module;
    }
}

TEST(ClapScan, AModuleListingNothingHasNoDefaultPlugin) {
    auto plugins = scan_clap_file(fixture("lists_nothing.clap"));
    ASSERT_TRUE(plugins.ok()) << plugins.error();
    EXPECT_TRUE(plugins->empty());
    // An empty list is a successful scan, but asking for the first plug-in of the same module is
    // an error, so callers of the two have to treat it differently.
    auto first = first_clap_plugin(fixture("lists_nothing.clap"));
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "Other error: No CLAP plugins found");
}

TEST(ClapScan, FilesThatAreNotModulesFailWithTheLoadersText) {
    TempFolder temp;
    testing::write_text(temp / "Fake.clap", "not a library");
    auto plugins = scan_clap_file((temp / "Fake.clap").string());
    ASSERT_FALSE(plugins.ok());
    // A search from position 0 backwards can only match at the start, so this tests the prefix.
    // The rest is the loader's own wording, which varies between systems, so only the file name is
    // looked for in it.
    EXPECT_EQ(plugins.error().rfind("Other error: ", 0), 0u) << plugins.error();
    EXPECT_NE(plugins.error().find("Fake.clap"), std::string::npos) << plugins.error();
}

}  // namespace
}  // namespace velmora
