#pragma once
// What the piano roll's tools panel asks for while it draws, carried out
// after drawing.

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/daw_app.h"

namespace velmora {

// One frame of the clip's Name field.
struct ClipNameEdit {
    std::uint64_t clip_id = 0;
    // The field took the keyboard this frame: a new editing gesture.
    bool started = false;
    // The text the user left in the field this frame, when it changed.
    std::optional<std::string> text;
    // The field let go of the keyboard this frame.
    bool finished = false;
};

struct PianoToolsRequests {
    std::optional<ClipNameEdit> name_edit;
};

// Renames the clip: the project counts as changed, and one editing gesture
// (from the field taking the keyboard until it lets go) is one undo entry,
// however many keys it took.
void carry_out_piano_tools_requests(DawApp& app, const PianoToolsRequests& requests);

}  // namespace velmora
