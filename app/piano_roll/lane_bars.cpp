/*
 * Turns notes, the grid and a controller lane into coloured rectangles, beat lines and points,
 * reading its arguments and changing no state. Horizontal positions come from the grid and
 * vertical ones from the lane's rectangle, where y grows downwards, so a bar standing on the
 * bottom edge starts at y1 minus its height. Controller points get their y from lane_y_of_value,
 * the same function that picking uses, so a press finds a point where it is painted.
 */
#include "app/piano_roll/lane_bars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/piano_roll/lane_edits.h"

namespace velmora {

namespace {

// A note narrower than this is widened to the right; its left edge stays on its start beat.
constexpr float kMinBarWidth = 6.0f;
// Pan, cutoff and resonance bars stay visible at a value of 0.
constexpr float kMinBarHeight = 2.0f;

// The clamp has to come before the cast, since converting a float outside the byte's range is
// undefined. Fractions are cut off, not rounded.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

std::optional<LaneBar> lane_bar(const PianoRollNote& note, PianoLaneMode mode, const PianoGrid& grid,
                                const CanvasRect& lane) {
    const float x = grid.x_of_beat(note.start_beats);
    const float width = std::max(note.length_beats * grid.ppb, kMinBarWidth);
    const float vel = std::clamp(static_cast<float>(note.velocity) / 127.0f, 0.0f, 1.0f);
    // Velocity 0 gives 30, so the softest note still shows; 64 gives 130 and 127 gives 230.
    const std::uint8_t alpha = to_byte(std::clamp(vel * 200.0f + 30.0f, 30.0f, 230.0f));
    const float height = lane.height();
    const float middle = lane.y0 + height * 0.5f;
    const auto bar = [&](float top, float h, Rgba8 color) {
        return LaneBar{{x, top, x + width, top + h}, color};
    };
    switch (mode) {
        case PianoLaneMode::Velocity: {
            if (x + width < grid.grid.x0 || x > grid.grid.x1) return std::nullopt;
            const float pan = std::clamp(note.pan, -1.0f, 1.0f);
            // Pan to the right adds red and pan to the left adds blue, at most one of them above
            // the base of 30: pan 1 gives red 110 and blue 30, pan -0.5 gives red 30 and blue 70.
            const float right = pan > 0.0f ? 80.0f * pan : 0.0f;
            const float left = pan < 0.0f ? -80.0f * pan : 0.0f;
            const float h = vel * height;
            return bar(lane.y1 - h, h, {to_byte(right + 30.0f), to_byte(vel * 100.0f + 140.0f), to_byte(left + 30.0f),
                                        alpha});
        }
        case PianoLaneMode::Pan: {
            const float pan = std::clamp(note.pan, -1.0f, 1.0f);
            // The bar grows from the middle line, upwards for right and downwards for left. In a
            // lane 100 high, pan 0.5 gives 25 pixels above the middle; pan 0 takes the first
            // branch and leaves the minimum height just below the middle.
            const float h = height * 0.5f * std::fabs(pan);
            if (pan >= 0.0f) return bar(middle - h, std::max(h, kMinBarHeight), {210, 80, 80, alpha});
            return bar(middle, std::max(h, kMinBarHeight), {80, 120, 210, alpha});
        }
        case PianoLaneMode::Cutoff: {
            const float h = std::clamp(note.cutoff, 0.0f, 1.0f) * height;
            return bar(lane.y1 - h, std::max(h, kMinBarHeight), opaque(90, 200, 120));
        }
        case PianoLaneMode::Resonance: {
            const float h = std::clamp(note.resonance, 0.0f, 1.0f) * height;
            return bar(lane.y1 - h, std::max(h, kMinBarHeight), opaque(210, 180, 80));
        }
        case PianoLaneMode::MidiCc: break;
    }
    return std::nullopt;
}

std::vector<LaneBeatLine> lane_beat_lines(const PianoGrid& grid, const CanvasRect& lane) {
    std::vector<LaneBeatLine> lines;
    // Written as a negation so that NaN is turned away along with zero and negative scales, before
    // the divisions below.
    if (!(grid.ppb > 0.0f)) return lines;
    const double origin = double{grid.grid.x0} + double{grid.scroll_x};
    // Beats left of the lane would be clipped away: start at the first one in
    // it, counted in whole numbers so a far scroll neither loops long nor
    // loses the bar count.
    const double first = std::max(std::ceil((double{lane.x0} - origin) / grid.ppb), 0.0);
    // With the origin at -50, 20 pixels per beat and a lane from 0 to 100, first is 3 and last is
    // 7: lines at 10, 30, 50, 70 and 90, with beat 4 at 30 starting a bar.
    const double last = std::floor((double{lane.x1} - origin) / grid.ppb);
    // Also false when either end is NaN. The limit bounds the loop and the memory at an extreme
    // zoom, where no lines are returned at all.
    if (!(first <= last) || last - first > 1e6) return lines;
    for (auto k = static_cast<std::int64_t>(first); k <= static_cast<std::int64_t>(last); ++k) {
        // Each x is computed from the whole beat number instead of adding up steps, so rounding
        // errors do not build up.
        lines.push_back({static_cast<float>(origin + static_cast<double>(k) * grid.ppb), k % 4 == 0});
    }
    return lines;
}

std::vector<CanvasPoint> cc_line_points(const MidiCcLane& lane, const PianoGrid& grid, const CanvasRect& lane_rect) {
    // A copy is sorted because the lane keeps its points in the order they were added, and a drag
    // in progress refers to its point by index.
    std::vector<AutomationPoint> sorted = lane.points;
    // Stable, so points on the same beat keep their list order and the line between them does not
    // flip.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
    std::vector<CanvasPoint> points;
    points.reserve(sorted.size());
    for (const AutomationPoint& p : sorted) {
        points.push_back({grid.x_of_beat(p.beat), lane_y_of_value(lane_rect, p.value)});
    }
    return points;
}

}  // namespace velmora
