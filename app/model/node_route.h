#pragma once
// Routes of the node editor: a source track feeding a destination track or
// one of its effects. Only enabled sidechain routes change the sound.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/model/json_fwd.h"

namespace velmora {

enum class NodeRouteKind { AudioSidechain, MidiToFx, AudioSend };

std::span<const std::string_view> variant_names(NodeRouteKind);

inline constexpr float default_sidechain_amount() { return 0.7f; }
inline constexpr float default_sidechain_attack_ms() { return 8.0f; }
inline constexpr float default_sidechain_release_ms() { return 180.0f; }
inline constexpr float default_sidechain_threshold_db() { return -30.0f; }

inline bool route_kind_differs(NodeRouteKind a, NodeRouteKind b) { return a != b; }

struct NodeRouteLink {
    std::uint64_t from_track = 0;
    std::uint64_t source_output_pair = 0;  // pair n: channels 2n and 2n+1
    std::uint64_t to_track = 0;
    std::optional<std::uint64_t> to_fx;  // none: the track itself
    NodeRouteKind kind = NodeRouteKind::AudioSidechain;
    bool enabled = false;
    float sidechain_amount = default_sidechain_amount();
    float sidechain_attack_ms = default_sidechain_attack_ms();
    float sidechain_release_ms = default_sidechain_release_ms();
    float sidechain_threshold_db = default_sidechain_threshold_db();

    bool operator==(const NodeRouteLink&) const = default;
};

void write_json(json::Writer& w, const NodeRouteLink& route);
bool read_json(json::Reader& r, NodeRouteLink& route);

}  // namespace velmora
