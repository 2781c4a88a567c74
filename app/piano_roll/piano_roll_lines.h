#pragma once
// Where the grid's lines fall in one frame: sub-beat and beat lines, the
// rows' lines and the keys that show. Only what lies in view is listed, so
// a far scroll costs no more than the view's width.

#include <vector>

#include "app/piano_roll/piano_roll_frame.h"

namespace velmora {

struct BeatLine {
    float x = 0.0f;
    // Clip-local beat number (0, 1, 2, ...): every fourth starts a bar.
    long long beat = 0;
    bool bar() const { return beat % 4 == 0; }
};

// Whole clip-local beats from 0 whose x lies in [from_x, to_x].
std::vector<BeatLine> beat_lines(const PianoGrid& grid, float from_x, float to_x);

// x of the lines every snap step from clip-local beat 0 across the grid; none
// when the step is a beat or more, or the lines would be closer than 6 px.
std::vector<float> sub_beat_line_xs(const PianoGrid& grid, float piano_grid);

struct RowLine {
    float y = 0.0f;
    // The C rows' lines are drawn stronger.
    bool octave = false;
};

// The bottom edges of the rows of notes 0 to 127 that lie within the grid.
std::vector<RowLine> row_lines(const PianoGrid& grid);

// Notes whose row overlaps the grid's height, lowest first.
std::vector<int> visible_keys(const PianoGrid& grid);

}  // namespace velmora
