/*
 * Pins how a NodeRouteLink reads from JSON and survives being written back. The tests decode
 * literal objects, first with the optional keys left out, then with a bad or missing required key,
 * and last encode a filled link and decode it again. Error text is compared whole, so rewording a
 * decoder message breaks a test here.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/node_route.h"

namespace velmora {
namespace {

TEST(NodeRouteJson, SidechainFieldsTakeTheirDefaults) {
    const auto route =
        json::from_json<NodeRouteLink>(R"({"from_track": 0, "to_track": 1, "kind": "AudioSidechain", "enabled": true})");
    ASSERT_TRUE(route.ok()) << route.error();
    EXPECT_EQ(route->source_output_pair, 0u);
    EXPECT_EQ(route->to_fx, std::nullopt);
    EXPECT_EQ(route->sidechain_amount, 0.7f);
    EXPECT_EQ(route->sidechain_attack_ms, 8.0f);
    EXPECT_EQ(route->sidechain_release_ms, 180.0f);
    EXPECT_EQ(route->sidechain_threshold_db, -30.0f);
}

TEST(NodeRouteJson, KindAndRequiredKeys) {
    const auto wrong_kind =
        json::from_json<NodeRouteLink>(R"({"from_track": 0, "to_track": 1, "kind": "Sidechain", "enabled": true})");
    ASSERT_FALSE(wrong_kind.ok());
    // The column is where the rejected value ends: the closing quote of "Sidechain" is the 52nd
    // character.
    EXPECT_EQ(wrong_kind.error(),
              "unknown variant `Sidechain`, expected one of `AudioSidechain`, `MidiToFx`, `AudioSend` at line 1 column 52");
    // Each text leaves out one of from_track, to_track, kind and enabled, so none of the four may
    // gain a default.
    for (const char* text : {R"({"to_track": 1, "kind": "AudioSend", "enabled": true})",
                             R"({"from_track": 0, "kind": "AudioSend", "enabled": true})",
                             R"({"from_track": 0, "to_track": 1, "enabled": true})",
                             R"({"from_track": 0, "to_track": 1, "kind": "AudioSend"})"}) {
        EXPECT_FALSE(json::from_json<NodeRouteLink>(text).ok()) << text;
    }
}

TEST(NodeRouteJson, RoundTrips) {
    NodeRouteLink route;
    route.from_track = 2;
    // A pair of 1, an effect of 3 and an amount of 0.25 differ from the decoding defaults, so a
    // key lost on the way shows up as a mismatch.
    route.source_output_pair = 1;
    route.to_track = 0;
    route.to_fx = 3;
    route.kind = NodeRouteKind::MidiToFx;
    route.enabled = false;
    route.sidechain_amount = 0.25f;
    const auto back = json::from_json<NodeRouteLink>(json::to_json(route));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, route);
    EXPECT_TRUE(route_kind_differs(NodeRouteKind::AudioSend, NodeRouteKind::MidiToFx));
}

}  // namespace
}  // namespace velmora
