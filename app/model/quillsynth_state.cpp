/*
 * Maps the sampler's state and its samples to and from JSON. Each of the two types has its own
 * schema, used by both its writer and its reader, so a key changed in a schema changes in both
 * directions at once.
 */
#include "app/model/quillsynth_state.h"

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Listed by position for QuillSynthMode, so names must keep the order of that enum's values.
constexpr std::array<std::string_view, 5> kModeNames = {"Random", "Layer", "Sequential", "Morph", "Reorder"};

// No sample field has a fallback. A key added here as required would also be demanded of states
// stored before it existed.
const auto kSampleSchema = json::record<QuillSynthSample>("QuillSynthSample",
    json::required("path", &QuillSynthSample::path),
    json::required("name", &QuillSynthSample::name),
    json::required("root_note", &QuillSynthSample::root_note),
    json::required("gain", &QuillSynthSample::gain),
    json::required("pan", &QuillSynthSample::pan),
    json::required("start", &QuillSynthSample::start),
    json::required("end", &QuillSynthSample::end),
    json::required("color", &QuillSynthSample::color));

// Only the folder may be absent; every sound setting must be present, so a partial state is not
// silently filled with defaults.
const auto kStateSchema = json::record<QuillSynthState>("QuillSynthState",
    json::optional("folder", &QuillSynthState::folder),
    json::required("samples", &QuillSynthState::samples),
    json::required("mode", &QuillSynthState::mode),
    json::required("morph", &QuillSynthState::morph),
    json::required("reorder", &QuillSynthState::reorder),
    json::required("gain", &QuillSynthState::gain),
    json::required("attack", &QuillSynthState::attack),
    json::required("decay", &QuillSynthState::decay),
    json::required("sustain", &QuillSynthState::sustain),
    json::required("release", &QuillSynthState::release),
    json::required("vibrato_rate", &QuillSynthState::vibrato_rate),
    json::required("vibrato_depth", &QuillSynthState::vibrato_depth),
    json::required("tremolo_rate", &QuillSynthState::tremolo_rate),
    json::required("tremolo_depth", &QuillSynthState::tremolo_depth),
    json::required("reverb_mix", &QuillSynthState::reverb_mix),
    json::required("pitch_bend_range", &QuillSynthState::pitch_bend_range),
    json::required("portamento_ms", &QuillSynthState::portamento_ms),
    json::required("legato", &QuillSynthState::legato));
}  // namespace

// The argument's value is ignored; its type picks the name table, and the span stays valid because
// the table is static.
std::span<const std::string_view> variant_names(QuillSynthMode) { return kModeNames; }

void write_json(json::Writer& w, const QuillSynthSample& sample) { json::write_record(w, sample, kSampleSchema); }
bool read_json(json::Reader& r, QuillSynthSample& sample) { return json::read_record(r, sample, kSampleSchema); }
void write_json(json::Writer& w, const QuillSynthState& state) { json::write_record(w, state, kStateSchema); }
bool read_json(json::Reader& r, QuillSynthState& state) { return json::read_record(r, state, kStateSchema); }

}  // namespace velmora
