#pragma once
// Editing in the lane strip as plain functions: the value a pointer height
// gives, the notes a press paints, and the points of a MIDI CC lane.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/model/automation.h"
#include "app/model/piano_roll_note.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/piano_roll/piano_roll_state.h"

namespace velmora {

// A press this close to a CC point, in pixels, picks it up.
inline constexpr float kCcPickRadius = 8.0f;

// 0 at the lane's bottom edge to 1 at its top, clamped.
float lane_value_at(const CanvasRect& lane, float y);
// -1 at the bottom edge, 0 on the middle line, 1 at the top, clamped.
float lane_pan_at(const CanvasRect& lane, float y);

// The y of a value (clamped to 0..1) in the lane.
float lane_y_of_value(const CanvasRect& lane, float value);

// The notes a press at the absolute beat paints: the selected notes whose
// span holds the beat (ends included); when none does, the first such note
// in list order; none at all otherwise.
std::vector<std::size_t> lane_targets(const std::vector<PianoRollNote>& notes,
                                      const std::vector<std::size_t>& selection, float beat);

// Sets the lane's value on each target: velocity round(value × 127), pan,
// cutoff or resonance. Whether a note changed; the MIDI CC lane edits no
// note.
bool set_lane_value(std::vector<PianoRollNote>& notes, const std::vector<std::size_t>& targets, PianoLaneMode mode,
                    float value, float pan);

// The index of the track's first lane of the controller, appending an empty
// one when there is none.
std::size_t cc_lane_index(std::vector<MidiCcLane>& lanes, std::uint8_t cc);

// The point nearest to the pointer within kCcPickRadius (strictly nearer
// ones win, so the first of equally near points stays); none when no point
// is that close.
std::optional<std::size_t> pick_cc_point(const MidiCcLane& lane, const PianoGrid& grid, const CanvasRect& lane_rect,
                                         CanvasPoint pointer);

// A press or drag in the CC lane at the absolute beat and value. A press
// picks up the nearest point or adds one there; a drag moves the picked
// point. Beats never go below 0. Returns whether the lane changed; `picked`
// is the point being dragged.
struct CcPress {
    bool pressed = false;  // the button went down this frame
    bool dragged = false;
    float beat = 0.0f;
    float value = 0.0f;
};
bool press_cc_lane(MidiCcLane& lane, std::optional<std::size_t>& picked, const CcPress& press, const PianoGrid& grid,
                   const CanvasRect& lane_rect, CanvasPoint pointer);

}  // namespace velmora
