/*
 * Carries out the name edit collected while the panel was drawn. The state's clip_name_gesture
 * holds the id of the clip whose rename already has its undo snapshot, and so links the keystrokes
 * of one gesture across frames.
 */
#include "app/piano_roll/piano_tools_commands.h"

#include <utility>

#include "app/model/clip_location.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

void rename_clip(DawApp& app, std::uint64_t clip_id, std::string text) {
    std::optional<std::uint64_t>& gesture = app.piano_roll.clip_name_gesture;
    // Typing "ab" takes a snapshot at "a" and sets the gesture; "b" finds the same id and takes
    // none.
    const UndoStep undo = gesture == clip_id ? UndoStep::NoSnapshot : UndoStep::Snapshot;
    const bool renamed = edit_project(app, undo, EngineChange::none(), [&](ProjectState& edited) {
        const std::optional<ClipLocation> location = find_clip_location(edited.tracks, clip_id);
        if (!location) return false;
        std::string& name = edited.tracks[location->track].clips[location->clip].name;
        if (name == text) return false;
        name = std::move(text);
        return true;
    });
    if (renamed) gesture = clip_id;
}

}  // namespace

void carry_out_piano_tools_requests(DawApp& app, const PianoToolsRequests& requests) {
    if (!requests.name_edit) return;
    const ClipNameEdit& edit = *requests.name_edit;
    // Started is handled before the text and finished after it, so text arriving in the closing
    // frame still joins its gesture.
    if (edit.started) app.piano_roll.clip_name_gesture.reset();
    if (edit.text) rename_clip(app, edit.clip_id, *edit.text);
    if (edit.finished) app.piano_roll.clip_name_gesture.reset();
}

}  // namespace velmora
