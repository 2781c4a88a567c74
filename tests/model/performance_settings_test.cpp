/*
 * Reads PerformanceClipSettings from small JSON texts and compares the result, or the exact error
 * text, with what is expected; the last test writes a value and reads it back.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/performance_settings.h"

namespace velmora {
namespace {

TEST(PerformanceSettingsJson, EmptyObjectAndEmptyArrayReadAsDefaults) {
    for (const char* text : {"{}", "[]"}) {
        const auto settings = json::from_json<PerformanceClipSettings>(text);
        ASSERT_TRUE(settings.ok()) << text;
        EXPECT_EQ(*settings, default_performance_clip_settings());
        EXPECT_EQ(settings->trigger_mode, PerformanceTriggerMode::Gate);
        EXPECT_EQ(settings->next_clip_id, std::nullopt);
    }
}

TEST(PerformanceSettingsJson, TriggerModeNames) {
    EXPECT_EQ(json::from_json<PerformanceClipSettings>(R"({"trigger_mode": "OneShot"})")->trigger_mode,
              PerformanceTriggerMode::OneShot);
    EXPECT_EQ(json::from_json<PerformanceClipSettings>(R"({"trigger_mode": {"Toggle": null}})")->trigger_mode,
              PerformanceTriggerMode::Toggle);
    // The names read are the enumerator spellings, so the spaced form is refused. The column
    // reported is that of the value's last character: `"One Shot"` takes columns 18 to 27.
    const auto label = json::from_json<PerformanceClipSettings>(R"({"trigger_mode": "One Shot"})");
    ASSERT_FALSE(label.ok());
    EXPECT_EQ(label.error(),
              "unknown variant `One Shot`, expected one of `Gate`, `Toggle`, `OneShot`, `Loop` at line 1 column 27");
}

TEST(PerformanceSettingsJson, RoundTrips) {
    // The id is 2^64 - 1, the largest 64-bit value, which would not survive a detour through a
    // double.
    const PerformanceClipSettings settings{PerformanceTriggerMode::Loop, true, true, 18446744073709551615ull};
    const auto back = json::from_json<PerformanceClipSettings>(json::to_json(settings));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, settings);
}

}  // namespace
}  // namespace velmora
