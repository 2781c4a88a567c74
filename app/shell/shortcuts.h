#pragma once
// The main window's keyboard shortcuts: the keys of one frame, what the arrow
// keys ask for, and the table the Shortcuts window lists.

#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

// What the keyboard did in one frame, read once at the frame's start so that
// every command tests the same input.
struct ShortcutKeys {
    // A text field has the keyboard: no shortcut fires while typing.
    bool typing = false;
    bool ctrl = false;
    bool shift = false;
    // Pressed in this frame; letters by the layout's name for the key.
    bool a = false;
    bool d = false;
    bool e = false;
    bool n = false;
    bool o = false;
    bool r = false;
    bool s = false;
    bool y = false;
    bool z = false;
    bool comma = false;
    bool space = false;
    bool delete_or_backspace = false;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

// Selected piano-roll notes move by beats or by semitones.
struct NoteNudge {
    float beats = 0.0f;
    int semitones = 0;
    bool operator==(const NoteNudge&) const = default;
};

// The focused clip moves along the timeline or to a neighbouring track.
struct ClipNudge {
    float beats = 0.0f;
    int tracks = 0;
    bool operator==(const ClipNudge&) const = default;
};

// The first arrow pressed, in the order Left, Right, Up, Down: a beat either
// way, or a semitone (an octave with Shift) up or down.
std::optional<NoteNudge> note_nudge(const ShortcutKeys& keys);

// The first arrow pressed, in the order Left, Right, Up, Down: a grid step
// (at least a quarter beat; four beats with Shift) either way, or one track
// up or down.
std::optional<ClipNudge> clip_nudge(const ShortcutKeys& keys, float grid_beats);

struct ShortcutRow {
    std::string_view keys;
    std::string_view description;
};

struct ShortcutGroup {
    std::string_view title;
    std::vector<ShortcutRow> rows;
};

// The keys the Shortcuts window lists, by group.
std::vector<ShortcutGroup> shortcut_rows();

}  // namespace velmora
