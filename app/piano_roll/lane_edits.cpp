/*
 * Converts pointer heights to lane values and back, and writes those values into notes or
 * controller points. For the note lanes, lane_targets chooses indices and set_lane_value writes to
 * them; for the controller lane, cc_lane_index finds or appends the lane and press_cc_lane picks,
 * adds or moves a point in it. The editing functions return whether a stored value differs
 * afterwards, which lets the caller tell a real edit from a pointer held still. Notes and points
 * are referred to by index, so an index holds only while its list is not reordered or shortened.
 */
#include "app/piano_roll/lane_edits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/piano_roll/note_edits.h"

namespace velmora {

namespace {

// With both ends included, notes spanning 0 to 1 and 1 to 2 both hold beat 1.
bool spans_beat(const PianoRollNote& note, float beat) {
    return note.start_beats <= beat && beat <= note.start_beats + note.length_beats;
}

// Writes only when the value differs, so repeating the same value over several frames reports no
// change.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

float lane_value_at(const CanvasRect& lane, float y) {
    // A lane without height would divide by zero below; the negated test catches NaN too.
    if (!(lane.height() > 0.0f)) return 0.0f;
    // In a lane from y 100 to 200, y 125 gives 0.75.
    return std::clamp((lane.y1 - y) / lane.height(), 0.0f, 1.0f);
}

float lane_pan_at(const CanvasRect& lane, float y) {
    if (!(lane.height() > 0.0f)) return 0.0f;
    const float middle = lane.y0 + lane.height() * 0.5f;
    // In the same lane the middle is 150, so y 125 gives 25 / 50 = 0.5.
    return std::clamp((middle - y) / (lane.height() * 0.5f), -1.0f, 1.0f);
}

// The inverse of lane_value_at inside the lane: 0.75 in a lane from 100 to 200 gives y 125 again.
float lane_y_of_value(const CanvasRect& lane, float value) {
    return lane.y1 - std::clamp(value, 0.0f, 1.0f) * lane.height();
}

std::vector<std::size_t> lane_targets(const std::vector<PianoRollNote>& notes,
                                      const std::vector<std::size_t>& selection, float beat) {
    std::vector<std::size_t> targets;
    for (const std::size_t index : selection) {
        // The bounds check skips selection indices that no longer match a note, and the last test
        // keeps a repeated index from being listed twice.
        if (index < notes.size() && spans_beat(notes[index], beat) && !is_selected(targets, index))
            targets.push_back(index);
    }
    if (!targets.empty()) return targets;
    // Only one note is taken here, so of several stacked on the beat the first in the list is
    // painted unless some of them are selected.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (spans_beat(notes[i], beat)) return {i};
    }
    return {};
}

bool set_lane_value(std::vector<PianoRollNote>& notes, const std::vector<std::size_t>& targets, PianoLaneMode mode,
                    float value, float pan) {
    const float level = std::clamp(value, 0.0f, 1.0f);
    bool changed = false;
    for (const std::size_t index : targets) {
        if (index >= notes.size()) continue;
        PianoRollNote& note = notes[index];
        switch (mode) {
            case PianoLaneMode::Velocity:
                // assign stands on the left of the || in each case so that it runs for every
                // target; the other way round, the first change would stop the remaining notes
                // from being written. A level of 0.5 gives 63.5, rounded to 64.
                changed = assign(note.velocity, static_cast<std::uint8_t>(std::round(level * 127.0f))) || changed;
                break;
            case PianoLaneMode::Pan: changed = assign(note.pan, std::clamp(pan, -1.0f, 1.0f)) || changed; break;
            case PianoLaneMode::Cutoff: changed = assign(note.cutoff, level) || changed; break;
            case PianoLaneMode::Resonance: changed = assign(note.resonance, level) || changed; break;
            case PianoLaneMode::MidiCc: break;
        }
    }
    return changed;
}

// Appending can move the lanes in memory, so references into the list taken before the call may
// dangle. The caller notices a new lane by comparing the list's size.
std::size_t cc_lane_index(std::vector<MidiCcLane>& lanes, std::uint8_t cc) {
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (lanes[i].cc == cc) return i;
    }
    lanes.push_back(MidiCcLane{cc, {}});
    return lanes.size() - 1;
}

std::optional<std::size_t> pick_cc_point(const MidiCcLane& lane, const PianoGrid& grid, const CanvasRect& lane_rect,
                                         CanvasPoint pointer) {
    std::optional<std::size_t> nearest;
    // Squared distances are compared, which spares the square root. Offsets of 5 and 6 pixels give
    // 61, below 64, and pick the point; one exactly 8 pixels away is not picked.
    float best = kCcPickRadius * kCcPickRadius;
    for (std::size_t i = 0; i < lane.points.size(); ++i) {
        const float dx = grid.x_of_beat(lane.points[i].beat) - pointer.x;
        const float dy = lane_y_of_value(lane_rect, lane.points[i].value) - pointer.y;
        const float distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

bool press_cc_lane(MidiCcLane& lane, std::optional<std::size_t>& picked, const CcPress& press, const PianoGrid& grid,
                   const CanvasRect& lane_rect, CanvasPoint pointer) {
    const AutomationPoint here{std::max(press.beat, 0.0f), std::clamp(press.value, 0.0f, 1.0f)};
    bool changed = false;
    // A new press replaces whatever was picked before. An added point goes to the end of the list
    // and is picked at once, so the same gesture can go on to drag it.
    if (press.pressed) {
        picked = pick_cc_point(lane, grid, lane_rect, pointer);
        if (!picked) {
            lane.points.push_back(here);
            picked = lane.points.size() - 1;
            changed = true;
        }
    }
    // Runs after the press, so a frame that both presses and drags moves the picked point straight
    // to the pointer. The list is not sorted here: the index stays right even when the point is
    // dragged past its neighbours.
    if (press.dragged && picked && *picked < lane.points.size()) {
        changed = assign(lane.points[*picked], here) || changed;
    }
    return changed;
}

}  // namespace velmora
