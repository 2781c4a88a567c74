/*
 * Reads and writes a note through one schema, so both directions share the same keys.
 */
#include "app/model/note_json.h"

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Position, length and pitch have no fallback; the other fallbacks equal the member initialisers
// of PianoRollNote, so a note lacking those keys matches a default one.
const auto kSchema = json::record<PianoRollNote>("PianoRollNote",
    json::required("start_beats", &PianoRollNote::start_beats),
    json::required("length_beats", &PianoRollNote::length_beats),
    json::required("midi_note", &PianoRollNote::midi_note),
    json::defaulted("velocity", &PianoRollNote::velocity, 100),
    json::defaulted("pan", &PianoRollNote::pan, 0.0f),
    json::defaulted("cutoff", &PianoRollNote::cutoff, 0.5f),
    json::defaulted("resonance", &PianoRollNote::resonance, 0.0f));
}  // namespace

void write_json(json::Writer& w, const PianoRollNote& note) { json::write_record(w, note, kSchema); }
bool read_json(json::Reader& r, PianoRollNote& note) { return json::read_record(r, note, kSchema); }

}  // namespace velmora
