// The lane strip below the grid: its background and beat lines, then the
// selected clip's notes as bars (velocity, pan, cutoff or resonance), or the
// clip's track's MIDI CC lane as a line of points.

#include "app/piano_roll/piano_lanes_view.h"

#include <imgui.h>

#include <vector>

#include "app/piano_roll/clip_notes_edit.h"
#include "app/piano_roll/lane_bars.h"

namespace velmora {

namespace {

ImVec2 vec(float x, float y) { return {x, y}; }
ImU32 color(Rgba8 c) { return to_im_color(c); }

// Bars are painted in list order, so where notes overlap the later one covers the earlier. The pan
// centre line goes first and stays beneath them.
void paint_note_bars(ImDrawList& painter, const std::vector<PianoRollNote>& notes, PianoLaneMode mode,
                     const PianoRollFrame& frame) {
    const CanvasRect& lane = frame.layout.lanes;
    if (mode == PianoLaneMode::Pan) {
        const float middle = lane.y0 + lane.height() * 0.5f;
        painter.AddLine(vec(lane.x0, middle), vec(lane.x1, middle), IM_COL32(32, 36, 40, 255));
    }
    for (const PianoRollNote& note : notes) {
        const std::optional<LaneBar> bar = lane_bar(note, mode, frame.grid, lane);
        // Not every note has a bar to show, and those without one are skipped.
        if (!bar) continue;
        painter.AddRectFilled(vec(bar->rect.x0, bar->rect.y0), vec(bar->rect.x1, bar->rect.y1), color(bar->color));
    }
}

// Only the first lane with the wanted controller number is painted. The lanes belong to the track,
// so the curve is not limited to the selected clip's notes.
void paint_cc_lane(ImDrawList& painter, const Track& track, std::uint8_t cc, const PianoRollFrame& frame) {
    for (const MidiCcLane& lane : track.midi_cc_lanes) {
        if (lane.cc != cc) continue;
        const std::vector<CanvasPoint> points = cc_line_points(lane, frame.grid, frame.layout.lanes);
        // Each segment joins a point to the one before it, so counting starts at 1; no points or a
        // single one draw no line, though a single point still gets its dot.
        for (std::size_t i = 1; i < points.size(); ++i) {
            painter.AddLine(vec(points[i - 1].x, points[i - 1].y), vec(points[i].x, points[i].y),
                            IM_COL32(150, 180, 230, 255), 1.2f);
        }
        // Painted after the lines so that the dots lie on top of the joints.
        for (const CanvasPoint& p : points) painter.AddCircleFilled(vec(p.x, p.y), 3.0f, IM_COL32(180, 200, 240, 255));
        return;
    }
}

}  // namespace

void paint_piano_lanes(const DawApp& app, ImDrawList& painter, const PianoRollFrame& frame) {
    const CanvasRect& lane = frame.layout.lanes;
    // Leaves before the clip rectangle is pushed, so push and pop stay balanced. Written as a
    // negated comparison, it also turns away a height that is not a number.
    if (!(lane.height() > kMinPaintedLaneHeight)) return;
    // Intersected with the clip already in force, so bars and points reaching past the strip are
    // cut off at its edges. Any return added below must pop it first.
    painter.PushClipRect(vec(lane.x0, lane.y0), vec(lane.x1, lane.y1), true);
    painter.AddRectFilled(vec(lane.x0, lane.y0), vec(lane.x1, lane.y1), IM_COL32(8, 9, 11, 255));
    painter.AddLine(vec(lane.x0, lane.y0), vec(lane.x1, lane.y0), IM_COL32(24, 26, 30, 255));
    for (const LaneBeatLine& line : lane_beat_lines(frame.grid, lane)) {
        painter.AddLine(vec(line.x, lane.y0), vec(line.x, lane.y1),
                        line.bar_start ? IM_COL32(24, 26, 30, 160) : IM_COL32(18, 20, 24, 140));
    }
    // Without a selected clip the strip still shows its background and beat lines.
    if (const std::optional<ClipLocation> at = selected_midi_clip(app)) {
        const Track& track = app.project.tracks[at->track];
        const PianoLaneMode mode = app.piano_roll.piano_lane_mode;
        // The controller lane is read from the track, while the other modes read the notes of the
        // selected clip.
        if (mode == PianoLaneMode::MidiCc) {
            paint_cc_lane(painter, track, app.piano_roll.piano_cc_number, frame);
        } else {
            paint_note_bars(painter, track.clips[at->clip].midi_notes, mode, frame);
        }
    }
    painter.PopClipRect();
}

}  // namespace velmora
