/*
 * Holds everything a project saves: descriptive texts, key, tempo, tracks, routing, launch
 * settings and master settings. It is a plain value that can be copied and compared whole.
 */
#pragma once
// The whole project as stored in "project.json".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/json_fwd.h"
#include "app/model/master_comp.h"
#include "app/model/node_route.h"
#include "app/model/performance_settings.h"
#include "app/model/track.h"

namespace velmora {

// Shared by the member initialiser and the JSON fallback, so a new project and a file without the
// key agree.
inline constexpr float default_launch_quantize_beats() { return 1.0f; }

// Also the tempo written in place of one that is not finite.
inline constexpr float kNewProjectTempoBpm = 120.0f;

struct ProjectState {
    std::string name;
    std::string artist;
    std::string title;
    std::string album;
    std::string genre;
    std::string year;  // free text
    std::string comment;
    std::optional<std::uint8_t> project_key;  // pitch class, 0 = C; none: unknown
    bool project_key_minor = false;
    float tempo_bpm = kNewProjectTempoBpm;
    std::vector<Track> tracks;
    std::vector<NodeRouteLink> node_routes;
    std::map<std::uint64_t, PerformanceClipSettings> performance_clip_settings;  // by clip id
    float performance_launch_quantize_beats = default_launch_quantize_beats();
    MasterCompSettings master_settings;

    // Compares every member, floats exactly, so a value that is not a number makes a project
    // unequal to its own copy.
    bool operator==(const ProjectState&) const = default;
};

void write_json(json::Writer& w, const ProjectState& project);
bool read_json(json::Reader& r, ProjectState& project);

}  // namespace velmora
