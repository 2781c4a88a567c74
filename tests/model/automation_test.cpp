/*
 * Checks how automation lanes, their targets, controller lanes and the master compressor settings
 * are read from JSON and written back. Each test parses a short text into a type and looks at the
 * value or at the exact error, position included. Most keys are required; a lane's target is the
 * one shown here that may be left out. The comparison of targets has its own test, since the other
 * checks rely on it.
 */
#include <gtest/gtest.h>

#include "app/model/automation.h"
#include "app/model/json_codec.h"
#include "app/model/master_comp.h"

namespace velmora {
namespace {

TEST(AutomationJson, LaneWithoutTargetDrivesTheInstrument) {
    const auto lane = json::from_json<AutomationLane>(R"({"name": "Cutoff", "param_id": 3, "points": []})");
    ASSERT_TRUE(lane.ok()) << lane.error();
    EXPECT_EQ(lane->target, AutomationTarget::instrument());
    EXPECT_TRUE(lane->points.empty());
    // Without the points key the lane is refused; an empty list has to be written out, as in the
    // text above.
    EXPECT_FALSE(json::from_json<AutomationLane>(R"({"name": "Cutoff", "param_id": 3})").ok());
}

TEST(AutomationJson, TargetForms) {
    // A case without a target expects a failure. The reported column is the last character of the
    // offending token: in {"Effect": null} the null fills columns 12 to 15, so the error names
    // column 15.
    const struct {
        const char* text;
        std::optional<AutomationTarget> target;
        const char* error;
    } cases[] = {
        {R"("Instrument")", AutomationTarget::instrument(), ""},
        {R"({"Instrument": null})", AutomationTarget::instrument(), ""},
        {R"({"Effect": 1})", AutomationTarget::effect(1), ""},
        {R"("Effect")", std::nullopt, "invalid type: unit variant, expected newtype variant at line 1 column 8"},
        {R"({"Effect": null})", std::nullopt, "invalid type: null, expected u64 at line 1 column 15"},
        {R"({"Effect": -1})", std::nullopt, "invalid value: integer `-1`, expected u64 at line 1 column 13"},
        {R"("Fx")", std::nullopt, "unknown variant `Fx`, expected `Instrument` or `Effect` at line 1 column 4"},
    };
    for (const auto& c : cases) {
        const auto target = json::from_json<AutomationTarget>(c.text);
        if (c.target) {
            ASSERT_TRUE(target.ok()) << c.text << ": " << target.error();
            EXPECT_EQ(*target, *c.target) << c.text;
        } else {
            ASSERT_FALSE(target.ok()) << c.text;
            EXPECT_EQ(target.error(), c.error);
        }
    }
    // Writing uses one form for each variant: the instrument becomes a plain string, although the
    // object form with null is also read, and an effect becomes an object indented by two spaces.
    EXPECT_EQ(json::to_json(AutomationTarget::effect(1)), "{\n  \"Effect\": 1\n}");
    EXPECT_EQ(json::to_json(AutomationTarget::instrument()), "\"Instrument\"");
}

TEST(AutomationJson, TargetsCompareByVariantAndSlot) {
    EXPECT_EQ(AutomationTarget::effect(2), AutomationTarget::effect(2));
    EXPECT_NE(AutomationTarget::effect(2), AutomationTarget::effect(1));
    // The instrument must differ even from effect slot 0, so comparing slot numbers alone would
    // not be enough.
    EXPECT_NE(AutomationTarget::instrument(), AutomationTarget::effect(0));
}

TEST(AutomationJson, CcLaneAndPointsNeedEveryKey) {
    // A point may be an object or a pair of beat and value, and one list may mix the two forms.
    const auto lane = json::from_json<MidiCcLane>(R"({"cc": 65, "points": [{"beat": 1, "value": 1}, [2, 0.5]]})");
    ASSERT_TRUE(lane.ok()) << lane.error();
    EXPECT_EQ(lane->points, (std::vector<AutomationPoint>{{1.0f, 1.0f}, {2.0f, 0.5f}}));
    EXPECT_FALSE(json::from_json<MidiCcLane>(R"({"cc": 65, "points": [{"beat": 1}]})").ok());
    // A controller number that is too large is refused, not wrapped; cut down to a byte, 300 would
    // pass as 44.
    EXPECT_FALSE(json::from_json<MidiCcLane>(R"({"cc": 300, "points": []})").ok());
}

TEST(MasterCompJson, RoundTripsAndNeedsEveryKey) {
    MasterCompSettings settings = default_master_comp_settings();
    settings.enabled = true;
    // 2.5 has an exact binary form, so the whole struct can be compared for equality after the
    // trip through text.
    settings.makeup_db = 2.5f;
    const auto back = json::from_json<MasterCompSettings>(json::to_json(settings));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, settings);
    // For an empty object the error names the first missing key and points at the closing brace in
    // column 2.
    EXPECT_EQ(json::from_json<MasterCompSettings>("{}").error(), "missing field `enabled` at line 1 column 2");
}

}  // namespace
}  // namespace velmora
