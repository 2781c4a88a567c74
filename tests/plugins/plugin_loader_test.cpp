// One loader for every plug-in a track uses: which CLAP plug-in a stored id
// (or its absence) picks, what the load reports back, and the widths it asks.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/plugins/plugin_loader.h"

namespace velmora {
namespace {

// Must be the id of the first plug-in in the VELMORA_TEST_SYNTH_CLAP module: with a missing or
// empty stored id the loader takes it from the module, and the test expects this same text.
constexpr const char* kSynthId = "org.velmora.tests.synth";

// The base CLAP request, with no inputs and two outputs; tests that need another location or width
// change that one field afterwards.
PluginLoadRequest clap_request(std::optional<std::string> clap_id) {
    return {.format = PluginFormat::Clap,
            .location = VELMORA_TEST_SYNTH_CLAP,
            .clap_id = std::move(clap_id),
            .sample_rate = 48000.0,
            .max_block = 256,
            .input_channels = 0,
            .output_channels = 2};
}

TEST(PluginLoader, AStoredClapIdIsUsedAndAMissingOrEmptyOneTakesTheFirstPlugin) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"stored", std::string(kSynthId)},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // The capture is closed before the assertions: an ASSERT that returned with it still open
        // would make the next CaptureStderr abort.
        PluginLoad loaded = load_plugin(clap_request(c.stored));
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded.instance.ok()) << c.name << ": " << loaded.instance.error();
        EXPECT_EQ(loaded.clap_id, kSynthId) << c.name;
    }
}

TEST(PluginLoader, AnUnknownClapIdIsReportedWithTheFailedLoad) {
    ::testing::internal::CaptureStderr();
    PluginLoad loaded = load_plugin(clap_request("org.velmora.tests.other"));
    ::testing::internal::GetCapturedStderr();
    // The requested id comes back although no instance was made, so a caller still knows which
    // plug-in was wanted.
    EXPECT_EQ(loaded.clap_id, "org.velmora.tests.other");
    ASSERT_FALSE(loaded.instance.ok());
    EXPECT_EQ(loaded.instance.error(),
              "Other error: CLAP instance failed: no plug-in with id org.velmora.tests.other in the module");
}

TEST(PluginLoader, AModuleThatCannotBeListedGivesNoIdAndItsError) {
    PluginLoadRequest request = clap_request(std::nullopt);
    request.location = "/nowhere/Missing.clap";
    PluginLoad loaded = load_plugin(request);
    // Without a stored id the choice depends on the module's own list, and this path has none to
    // read, so the id stays unset instead of becoming an empty string.
    EXPECT_FALSE(loaded.clap_id.has_value());
    EXPECT_FALSE(loaded.instance.ok());
}

TEST(PluginLoader, ClapOutputsAreCappedAndVst3LoadsWithoutAnId) {
    PluginLoadRequest wide = clap_request(std::nullopt);
    // Shows the cap as long as kMaxClapOutputs is below 40.
    wide.output_channels = 40;
    ::testing::internal::CaptureStderr();
    PluginLoad clap = load_plugin(wide);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clap.instance.ok()) << clap.instance.error();
    EXPECT_EQ((*clap.instance)->channel_counts(), (std::pair<std::size_t, std::size_t>{0, kMaxClapOutputs}));

    PluginLoadRequest effect{.format = PluginFormat::Vst3,
                             .location = VELMORA_TEST_GAIN_VST3,
                             .clap_id = std::string(kSynthId),
                             .sample_rate = 48000.0,
                             .max_block = 256,
                             .input_channels = 2,
                             .output_channels = 2};
    PluginLoad vst3 = load_plugin(effect);
    ASSERT_TRUE(vst3.instance.ok()) << vst3.instance.error();
    // The request carried a CLAP id on purpose: for VST3 it is neither used nor handed back.
    EXPECT_FALSE(vst3.clap_id.has_value());
    EXPECT_EQ((*vst3.instance)->channel_counts(), (std::pair<std::size_t, std::size_t>{2, 2}));
}

}  // namespace
}  // namespace velmora
