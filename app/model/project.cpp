#include "app/model/project.h"

#include <cmath>

#include "app/model/json_record.h"

namespace velmora {

namespace {
// A tempo too large for a 32-bit float reads as infinity and would place
// every note at infinity; such a tempo in memory is written as a new
// project's, so the file loads. A tempo of 0 or below is kept: stored files
// hold it and every conversion takes the tempo as at least 1.
bool is_usable_tempo(float bpm) { return std::isfinite(bpm); }
constexpr json::FloatRule kTempoRule{is_usable_tempo, "a finite tempo", kNewProjectTempoBpm};

const auto kSchema = json::record<ProjectState>("ProjectState",
    json::required("name", &ProjectState::name),
    json::defaulted("artist", &ProjectState::artist, ""),
    json::defaulted("title", &ProjectState::title, ""),
    json::defaulted("album", &ProjectState::album, ""),
    json::defaulted("genre", &ProjectState::genre, ""),
    json::defaulted("year", &ProjectState::year, ""),
    json::defaulted("comment", &ProjectState::comment, ""),
    json::defaulted("project_key", &ProjectState::project_key, std::nullopt),
    json::defaulted("project_key_minor", &ProjectState::project_key_minor, false),
    json::required("tempo_bpm", &ProjectState::tempo_bpm, kTempoRule),
    json::required("tracks", &ProjectState::tracks),
    json::defaulted("node_routes", &ProjectState::node_routes, {}),
    json::defaulted("performance_clip_settings", &ProjectState::performance_clip_settings, {}),
    json::defaulted("performance_launch_quantize_beats", &ProjectState::performance_launch_quantize_beats,
                    default_launch_quantize_beats()),
    json::defaulted("master_settings", &ProjectState::master_settings, default_master_comp_settings()));
}  // namespace

void write_json(json::Writer& w, const ProjectState& project) { json::write_record(w, project, kSchema); }
bool read_json(json::Reader& r, ProjectState& project) { return json::read_record(r, project, kSchema); }

}  // namespace velmora
