#pragma once
// JSON form of the engine's note type.

#include "app/model/json_fwd.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

void write_json(json::Writer& w, const PianoRollNote& note);
bool read_json(json::Reader& r, PianoRollNote& note);

}  // namespace velmora
