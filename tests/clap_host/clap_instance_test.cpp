// Loading CLAP plug-ins: the DPF-built test synth and gain, and fixture
// modules for the ways a load fails.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "app/plugins/clap/clap_instance.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Loads real modules through ClapInstance::load and checks what the instance then reports, queues,
// saves and shares. The load helper fixes the sample rate at 48000 and the outputs at two, and
// turns a failed load into a recorded failure and a null pointer, which the tests assert on before
// going further. Tests of failing loads call ClapInstance::load directly, because there the error
// text is the expected result. Module sharing is checked from outside, by counting the references
// to one ClapModule.
constexpr const char* kSynthId = "org.velmora.tests.synth";
constexpr const char* kGainId = "org.velmora.tests.gain";

// The caller picks inputs to suit the plug-in, 0 for the synth and 2 for the gain. EXPECT is used
// because gtest's ASSERT returns without a value and cannot stand in a function that has to return
// one.
std::unique_ptr<ClapInstance> load(const char* path, const char* id, std::size_t inputs, std::uint32_t block = 512) {
    auto instance = ClapInstance::load(path, id, 48000.0, block, inputs, 2);
    EXPECT_TRUE(instance.ok()) << instance.error();
    return instance.ok() ? std::move(*instance) : nullptr;
}

std::string fixture(const char* name) { return (fs::path(VELMORA_CLAP_FIXTURE_DIR) / name).string(); }

TEST(ClapInstance, ListsParametersWithNormalisedDefaults) {
    auto synth = load(VELMORA_TEST_SYNTH_CLAP, kSynthId, 0);
    ASSERT_TRUE(synth);
    // Expected defaults are positions in the range, not plain values: 24.0 / 36.0 is two thirds of
    // the way up.
    const std::vector<PluginParamInfo> expected = {{"Level", 0.5, 0}, {"Gain dB", 24.0 / 36.0, 1}, {"Program", 0.0, 2}};
    ASSERT_EQ(synth->list_params().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(synth->list_params()[i].name, expected[i].name);
        EXPECT_EQ(synth->list_params()[i].id, expected[i].id);
        EXPECT_NEAR(synth->list_params()[i].default_value, expected[i].default_value, 1e-6);
    }
    EXPECT_EQ(synth->channel_counts(), (std::pair<std::size_t, std::size_t>{0, 2}));
}

// Values are stored normalised; the plug-in gets them in its own range.
TEST(ClapInstance, QueuedValuesArePlainClampedAndOnlyForListedIds) {
    auto gain = load(VELMORA_TEST_GAIN_CLAP, kGainId, 2);
    ASSERT_TRUE(gain);
    // With a range of -60 to 12, which is 72 wide, 0.5 gives -60 + 0.5 * 72 = -24. 1.5 is held at
    // 1 and gives 12, and -0.25 is held at 0 and gives -60. Infinity is dropped like NaN, not
    // clamped to an end.
    const struct {
        std::uint32_t id;
        double value;
        // Empty when the call must leave nothing in the queue.
        std::optional<double> queued;
    } cases[] = {
        {0, 0.5, -24.0},  // -60..+12 dB
        {0, 1.5, 12.0},
        {0, -0.25, -60.0},
        {0, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {0, std::numeric_limits<double>::infinity(), std::nullopt},
        {7, 0.5, std::nullopt},  // not listed
        {0xFFFFFFFFu, 0.5, std::nullopt},  // CLAP's invalid id
    };
    std::vector<ParamChange> expected;
    for (const auto& c : cases) {
        // All values are set before the one drain, so the queue must hold the accepted ones in
        // call order, and a refused one would show as a wrong size.
        gain->set_param(c.id, c.value);
        if (c.queued) expected.push_back({c.id, *c.queued});
    }
    std::vector<ParamChange> queued;
    gain->queued_param_changes().drain([&](const ParamChange& change) { queued.push_back(change); });
    // Must be fatal, since the loop below indexes both lists with one counter.
    ASSERT_EQ(queued.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(queued[i].id, expected[i].id);
        EXPECT_NEAR(queued[i].value, expected[i].value, 1e-9) << i;
    }
}

TEST(ClapInstance, StateRoundTripsIntoAFreshInstance) {
    auto first = load(VELMORA_TEST_SYNTH_CLAP, kSynthId, 0);
    ASSERT_TRUE(first);
    const auto bytes = first->save_state_bytes();
    ASSERT_FALSE(bytes.empty());
    auto second = load(VELMORA_TEST_SYNTH_CLAP, kSynthId, 0);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->load_state_bytes(bytes).ok());
    // Compared byte for byte, so the synth has to write equal state in the same form from either
    // instance.
    EXPECT_EQ(second->save_state_bytes(), bytes);
}

TEST(ClapInstance, InstancesOfOneModuleShareIt) {
    ClapModuleLoad first = acquire_clap_module(VELMORA_TEST_GAIN_CLAP);
    ClapModuleLoad second = acquire_clap_module(VELMORA_TEST_GAIN_CLAP);
    ASSERT_TRUE(first.module && second.module) << first.detail;
    EXPECT_EQ(first.module.get(), second.module.get());
    // A weak pointer sees the count without adding to it, so it can outlive the handles and tell
    // when the module goes.
    std::weak_ptr<ClapModule> watched = first.module;
    {
        auto a = load(VELMORA_TEST_GAIN_CLAP, kGainId, 2);
        auto b = load(VELMORA_TEST_GAIN_CLAP, kGainId, 2);
        ASSERT_TRUE(a && b);
        // Four owners: the handles first and second, and one each for a and b.
        EXPECT_EQ(watched.use_count(), 4);
    }
    first.module = nullptr;
    second.module = nullptr;
    // With a and b gone and both handles dropped, nothing may keep the module alive, not even the
    // registry that handed it out.
    EXPECT_TRUE(watched.expired());
}

TEST(ClapInstance, LoadFailuresNameTheirCause) {
    const struct {
        std::string path;
        const char* id;
        const char* error;
    } cases[] = {
        {"/nowhere/Missing.clap", kGainId, "Plugin error: CLAP path not found"},
        {VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.other",
         "Other error: CLAP instance failed: no plug-in with id org.velmora.tests.other in the module"},
        {fixture("init_refused.clap"), "x", "Other error: Plugin entry initialization failed"},
        {fixture("no_factory.clap"), "x", "Other error: CLAP instance failed: the module has no plug-in factory"},
        {fixture("three_listed.clap"), "velmora.fixture.one", "Other error: CLAP instance failed: create_plugin returned null"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // Standard error is captured around the load alone and released before the assertions, so
        // a failing ASSERT cannot leave the capture running.
        auto instance = ClapInstance::load(c.path, c.id, 48000.0, 512, 2, 2);
        ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(instance.ok()) << c.path;
        EXPECT_EQ(instance.error(), c.error);
    }
}

TEST(ClapInstance, BlockSizeIsClampedWithANote) {
    const struct {
        std::uint32_t block;
        const char* note;
    } cases[] = {
        {0, "CLAP load note: clamped block size 0 -> 1 for id=org.velmora.tests.gain\n"},
        {10000, "CLAP load note: clamped block size 10000 -> 8192 for id=org.velmora.tests.gain\n"},
        {512, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        auto instance = load(VELMORA_TEST_GAIN_CLAP, kGainId, 2, c.block);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(instance);
        // 512 lies within 1 to 8192 and must bring no note. The other cases search for theirs as a
        // part of the output, so further lines do no harm.
        if (std::string(c.note).empty()) {
            EXPECT_EQ(err.find("clamped"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find(c.note), std::string::npos) << err;
        }
    }
}

}  // namespace
}  // namespace velmora
