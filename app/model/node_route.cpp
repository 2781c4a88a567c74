/*
 * Ties node routes to their JSON form: one schema drives both reading and writing, and a name
 * table supplies the text for the route kinds.
 */
#include "app/model/node_route.h"

#include <array>

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Indexed in NodeRouteKind's order, so keep both in step; unlike the lower-case device profiles,
// these names are spelled exactly as the enumerators.
constexpr std::array<std::string_view, 3> kKindNames = {"AudioSidechain", "MidiToFx", "AudioSend"};

// The sidechain defaults come from the same functions as the struct's initialisers, so a change
// there reaches both. The endpoints, kind and enabled flag are required, while to_fx defaults to
// nullopt, meaning the track itself.
const auto kSchema = json::record<NodeRouteLink>("NodeRouteLink",
    json::required("from_track", &NodeRouteLink::from_track),
    json::defaulted("source_output_pair", &NodeRouteLink::source_output_pair, 0),
    json::required("to_track", &NodeRouteLink::to_track),
    json::defaulted("to_fx", &NodeRouteLink::to_fx, std::nullopt),
    json::required("kind", &NodeRouteLink::kind),
    json::required("enabled", &NodeRouteLink::enabled),
    json::defaulted("sidechain_amount", &NodeRouteLink::sidechain_amount, default_sidechain_amount()),
    json::defaulted("sidechain_attack_ms", &NodeRouteLink::sidechain_attack_ms, default_sidechain_attack_ms()),
    json::defaulted("sidechain_release_ms", &NodeRouteLink::sidechain_release_ms, default_sidechain_release_ms()),
    json::defaulted("sidechain_threshold_db", &NodeRouteLink::sidechain_threshold_db,
                    default_sidechain_threshold_db()));
}  // namespace

std::span<const std::string_view> variant_names(NodeRouteKind) { return kKindNames; }

void write_json(json::Writer& w, const NodeRouteLink& route) { json::write_record(w, route, kSchema); }
bool read_json(json::Reader& r, NodeRouteLink& route) { return json::read_record(r, route, kSchema); }

}  // namespace velmora
