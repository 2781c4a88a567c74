/*
 * Works out line positions from the grid's axes and draws nothing. For vertical lines, steps_in
 * finds the range of indices in view by division, and each x is then computed afresh from its
 * index, so rounding errors do not add up along the view. Rows are few enough to test all 128
 * against the grid's edges.
 */
#include "app/piano_roll/piano_roll_lines.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr float kMinSubBeatSpacing = 6.0f;

// Indices k >= 0 with x(k × step) in [from_x, to_x], as (first, count);
// counted in doubles so a far scroll cannot stall the step.
struct StepRange {
    long long first = 0;
    long long count = 0;
};

StepRange steps_in(const PianoGrid& grid, float step, float from_x, float to_x) {
    const double pixels = static_cast<double>(step) * grid.ppb;
    // The negated tests turn NaN away as well as a zero step, before either can reach the
    // divisions.
    if (!(pixels > 0.0) || !(to_x >= from_x)) return {};
    const double origin = static_cast<double>(grid.grid.x0) + grid.scroll_x;
    // With the origin at 100 and 24 px steps, a view from 150 starts at index 3, since 50 / 24 is
    // 2.08. The floor of 0 drops lines before the clip's start.
    const double first = std::max(std::ceil((from_x - origin) / pixels), 0.0);
    const double last = std::floor((to_x - origin) / pixels);
    if (!(last >= first) || !std::isfinite(last)) return {};
    return {static_cast<long long>(first), static_cast<long long>(last - first) + 1};
}

}  // namespace

std::vector<BeatLine> beat_lines(const PianoGrid& grid, float from_x, float to_x) {
    const StepRange range = steps_in(grid, 1.0f, from_x, to_x);
    std::vector<BeatLine> lines;
    lines.reserve(static_cast<std::size_t>(range.count));
    for (long long k = range.first; k < range.first + range.count; ++k) {
        const double x = static_cast<double>(grid.grid.x0) + grid.scroll_x + static_cast<double>(k) * grid.ppb;
        lines.push_back({static_cast<float>(x), k});
    }
    return lines;
}

std::vector<float> sub_beat_line_xs(const PianoGrid& grid, float piano_grid) {
    const float step = std::max(piano_grid, kFinestGrid);
    // At 24 px per beat a step of 0.25 is exactly 6 px and passes; 0.125 is 3 px and gives no
    // lines.
    if (!(step < 1.0f) || !(step * grid.ppb >= kMinSubBeatSpacing)) return {};
    const StepRange range = steps_in(grid, step, grid.grid.x0, grid.grid.x1);
    std::vector<float> xs;
    xs.reserve(static_cast<std::size_t>(range.count));
    for (long long k = range.first; k < range.first + range.count; ++k) {
        const double x = static_cast<double>(grid.grid.x0) + grid.scroll_x + static_cast<double>(k) * step * grid.ppb;
        xs.push_back(static_cast<float>(x));
    }
    return xs;
}

std::vector<RowLine> row_lines(const PianoGrid& grid) {
    std::vector<RowLine> lines;
    for (int note = 0; note <= 127; ++note) {
        const float y = grid.row_bottom(note);
        if (y >= grid.grid.y0 && y <= grid.grid.y1) lines.push_back({y, note % 12 == 0});
    }
    return lines;
}

std::vector<int> visible_keys(const PianoGrid& grid) {
    std::vector<int> keys;
    for (int note = 0; note <= 127; ++note) {
        // Only rows wholly outside are skipped, so a key cut by an edge is still listed.
        if (grid.row_bottom(note) < grid.grid.y0 || grid.row_top(note) > grid.grid.y1) continue;
        keys.push_back(note);
    }
    return keys;
}

}  // namespace velmora
