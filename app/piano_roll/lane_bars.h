#pragma once
// What the lane strip paints, as plain records: each note's bar with its
// colour, the beat lines and the CC lane's line, so the view only draws.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/model/automation.h"
#include "app/model/piano_roll_note.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/piano_roll/piano_roll_state.h"
#include "app/shell/track_colors.h"

namespace velmora {

// Lanes no higher than this are not painted.
inline constexpr float kMinPaintedLaneHeight = 4.0f;

struct LaneBar {
    CanvasRect rect;
    Rgba8 color;  // premultiplied
    bool operator==(const LaneBar&) const = default;
};

// The note's bar in a note lane (not the MIDI CC lane). Velocity bars of
// notes outside the grid's columns are left out; the other lanes show every
// note, clipped only to the lane.
std::optional<LaneBar> lane_bar(const PianoRollNote& note, PianoLaneMode mode, const PianoGrid& grid,
                                const CanvasRect& lane);

struct LaneBeatLine {
    float x = 0.0f;
    bool bar_start = false;  // every fourth beat from the clip's start
};

// One line per clip-local beat from 0 while inside the lane's right edge;
// those left of the lane are skipped.
std::vector<LaneBeatLine> lane_beat_lines(const PianoGrid& grid, const CanvasRect& lane);

// The CC lane's points in the lane, in beat order.
std::vector<CanvasPoint> cc_line_points(const MidiCcLane& lane, const PianoGrid& grid, const CanvasRect& lane_rect);

}  // namespace velmora
