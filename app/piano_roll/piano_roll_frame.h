#pragma once
// The piano roll's geometry and input for one frame, as plain records: the
// view fills them from the toolkit, the editing code reads them. Nothing here
// draws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/arranger/arranger_frame.h"
#include "app/model/clip_location.h"
#include "app/model/piano_roll_note.h"
#include "app/piano_roll/piano_roll_state.h"

namespace velmora {

inline constexpr float kPianoRulerHeight = 20.0f;
inline constexpr float kPianoKeyColumnWidth = 56.0f;
// The lane strip takes this much of the central area's height...
inline constexpr float kPianoLaneStripHeight = 160.0f;
// ...but the roll above it keeps at least this much.
inline constexpr float kPianoMinRollHeight = 80.0f;
// Drawn notes are at least this wide, and so is their hit area.
inline constexpr float kMinNoteWidth = 12.0f;
// Half the width of the zone around a note's right edge that resizes it.
inline constexpr float kNoteEdgeZone = 8.0f;
// The finest snap step, in beats.
inline constexpr float kFinestGrid = 0.03125f;

// The rectangles of one frame, in screen pixels.
struct PianoRollLayout {
    CanvasRect roll;   // ruler, keys and grid
    CanvasRect lanes;  // below the roll, full width; may be empty
    CanvasRect ruler;
    CanvasRect keys;
    CanvasRect grid;
};

// Splits the central area at `origin` of `width` × `height`.
PianoRollLayout piano_roll_layout(CanvasPoint origin, float width, float height);

// The area the shell treats as the roll: keys' left to grid's right, ruler's
// top to the lower of the grid's and the lanes' bottoms.
CanvasRect piano_roll_area(const PianoRollLayout& layout);

// The beat and pitch axes of the grid for one frame.
struct PianoGrid {
    CanvasRect grid;
    float scroll_x = 0.0f;
    float scroll_y = 0.0f;
    // Pixels per beat and row height.
    float ppb = 24.0f;
    float rh = 10.0f;
    // The shown clip's start (absolute beats); clip-local beats count from it.
    float clip_start = 0.0f;

    float x_of_beat(float absolute_beat) const;
    // Not clamped.
    float local_beat_at(float x) const;
    float beat_at(float x) const { return local_beat_at(x) + clip_start; }
    float row_bottom(int pitch) const;
    float row_top(int pitch) const { return row_bottom(pitch) - rh; }
    // 0..127.
    std::uint8_t pitch_at(float y) const;
    // The drawn rectangle of a note: at least kMinNoteWidth wide.
    CanvasRect note_rect(const PianoRollNote& note) const;
    // The absolute beats a frame shows, with a beat of margin on the left and
    // two on the right; notes outside need no work.
    float first_visible_beat() const;
    float last_visible_beat() const;
};

PianoGrid piano_grid_for(const PianoRollState& state, const CanvasRect& grid, float clip_start);

// Rounds half away from zero, as the snapping rules ask.
float snap_to_grid(float beats, float step);

// The snap step the tools panel's choice gives.
float snap_step(const PianoRollState& state);

// A note under the pointer: its index, and whether the pointer is in the zone
// around its right edge (a resize) rather than on its body.
struct NoteHit {
    std::size_t index = 0;
    bool edge = false;
    bool operator==(const NoteHit&) const = default;
};

// The last note, in list order, whose edge zone or drawn rectangle holds the
// pointer; none outside the grid. Only notes in the visible beat window are
// looked at.
std::optional<NoteHit> hit_test_notes(std::span<const PianoRollNote> notes, const PianoGrid& grid,
                                      CanvasPoint pointer);

// What the toolkit reported this frame for one interactive region.
struct RegionInput {
    bool hovered = false;
    bool clicked_primary = false;
    bool clicked_secondary = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    // Where the primary button went down on this region while it is held.
    std::optional<CanvasPoint> interaction;
};

// The frame's pointer, keys and regions.
struct PianoRollInput {
    // Hover position; none when the pointer is outside the window.
    std::optional<CanvasPoint> pointer;
    // Where the held press began. A drag starts only once the pointer has
    // moved some pixels away: what it grabs is what was under the press.
    std::optional<CanvasPoint> press_origin;
    CanvasPoint pointer_delta;
    // Scroll delta (smoothed where the toolkit smooths it) and pinch zoom.
    float wheel_x = 0.0f;
    float wheel_y = 0.0f;
    float zoom_factor = 1.0f;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool b_key = false;
    bool primary_down = false;
    bool middle_down = false;
    bool any_released = false;
    RegionInput roll;
    RegionInput lanes;
    RegionInput ruler;
    RegionInput zoom_handle;
    RegionInput scale_handle;
};

// The keyboard column's key under the pointer, with the velocity its x gives.
struct KeyUnderPointer {
    std::uint8_t note = 0;
    std::uint8_t velocity = 100;
};

// The selection's box while Alt is held, and the handle that scales it.
struct ScaleBox {
    float start = 0.0f;  // earliest start, absolute beats
    float end = 0.0f;    // latest end
    CanvasRect box;
    CanvasRect handle;
};

// One frame of the roll as the editing code sees it.
struct PianoRollFrame {
    PianoRollLayout layout;
    PianoGrid grid;
    // The selected clip's place, when it exists and is a MIDI clip.
    std::optional<ClipLocation> location;
    std::optional<std::uint64_t> clip_id;
    PianoRollInput input;
    std::optional<NoteHit> hit;
    std::optional<KeyUnderPointer> key;
    std::optional<ScaleBox> scale_box;
};

}  // namespace velmora
