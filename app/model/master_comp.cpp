#include "app/model/master_comp.h"

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Every key is required here: a project without `master_settings` takes the
// default as a whole, but a partial object is refused.
const auto kSchema = json::record<MasterCompSettings>("MasterCompSettings",
    json::required("enabled", &MasterCompSettings::enabled),
    json::required("threshold_db", &MasterCompSettings::threshold_db),
    json::required("ratio", &MasterCompSettings::ratio),
    json::required("attack_ms", &MasterCompSettings::attack_ms),
    json::required("release_ms", &MasterCompSettings::release_ms),
    json::required("makeup_db", &MasterCompSettings::makeup_db),
    json::required("level", &MasterCompSettings::level));
}  // namespace

void write_json(json::Writer& w, const MasterCompSettings& settings) { json::write_record(w, settings, kSchema); }
bool read_json(json::Reader& r, MasterCompSettings& settings) { return json::read_record(r, settings, kSchema); }

}  // namespace velmora
