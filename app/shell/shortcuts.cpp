/*
 * Turns one frame's arrow keys into a note or clip move and supplies the table of key
 * descriptions. The functions keep no state and edit nothing: the caller applies the returned
 * move, and nullopt means no arrow was pressed. The table is separate text, so a changed key
 * binding must be changed there too.
 */
#include "app/shell/shortcuts.h"

#include <cmath>

namespace velmora {

namespace {

constexpr float kMinClipNudgeBeats = 0.25f;
constexpr float kShiftClipNudgeBeats = 4.0f;

}  // namespace

std::optional<NoteNudge> note_nudge(const ShortcutKeys& keys) {
    const int semitones = keys.shift ? 12 : 1;
    if (keys.left) return NoteNudge{-1.0f, 0};
    if (keys.right) return NoteNudge{1.0f, 0};
    if (keys.up) return NoteNudge{0.0f, semitones};
    if (keys.down) return NoteNudge{0.0f, -semitones};
    return std::nullopt;
}

// Shift replaces the grid step. Without it, a grid of 0.125 gives 0.25 beats and a grid of 1 stays
// 1.
std::optional<ClipNudge> clip_nudge(const ShortcutKeys& keys, float grid_beats) {
    // fmax: a grid step that is not a number still moves by the least step.
    const float step = keys.shift ? kShiftClipNudgeBeats : std::fmax(grid_beats, kMinClipNudgeBeats);
    if (keys.left) return ClipNudge{-step, 0};
    if (keys.right) return ClipNudge{step, 0};
    // Track indices grow downwards, so Up is -1.
    if (keys.up) return ClipNudge{0.0f, -1};
    if (keys.down) return ClipNudge{0.0f, 1};
    return std::nullopt;
}

std::vector<ShortcutGroup> shortcut_rows() {
    return {
        {"Transport", {{"Space", "Play/Pause"}, {"R", "Record"}}},
        {"File",
         {{"Ctrl+S", "Save"},
          {"Ctrl+Shift+S", "Save As"},
          {"Ctrl+O", "Open"},
          {"Ctrl+N", "New Project"},
          {"Ctrl+E", "Render"}}},
        {"Edit", {{"Ctrl+Z", "Undo"}, {"Ctrl+Y", "Redo"}, {"Delete/Backspace", "Delete selected clip"}}},
        {"View", {{"Ctrl+,", "Settings"}}},
        {"Track", {{"Ctrl+D", "Duplicate selected track"}}},
    };
}

}  // namespace velmora
