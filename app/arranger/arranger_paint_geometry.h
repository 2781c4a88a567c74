#pragma once
// The shapes the arranger paints that repeat along the beat axis: grid lines,
// bar shading and repeat marks inside clips, and a MIDI clip's note preview.
// Each walks only the visible part of the axis and draws marks that would
// fall under one point of each other once, so a damaged project (a clip at
// beat 10^9, a loop a millionth of a beat long) costs no more shapes than
// the screen has room for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/model/clip.h"
#include "app/shell/track_colors.h"

namespace velmora {

struct GridLine {
    float x = 0.0f;
    bool bar = false;
    std::int64_t bar_index = 0;
    // The bar's number as the ruler shows it (1 for the first bar).
    std::int64_t bar_number = 1;
};

// Grid lines of the frame's ruler step from the bar that holds `left` up to
// `right` (points).
std::vector<GridLine> visible_grid_lines(const ArrangerFrame& frame, float left, float right);

struct BeatSpan {
    double from = 0.0;
    double to = 0.0;
    bool operator==(const BeatSpan&) const = default;
};

// The parts of odd bars (of 4 beats) inside the clip, cut to the visible
// beats [visible_from, visible_to].
std::vector<BeatSpan> odd_bar_spans(float start, float length, double visible_from, double visible_to);

// Beats of the marks where a clip's source repeats, inside the visible beats,
// at least one point apart.
std::vector<double> repeat_mark_beats(float start, float length, std::optional<float> source_span,
                                      double visible_from, double visible_to, float pixels_per_beat);

struct NoteShape {
    CanvasRect rect;
    Rgba8 color;
};

// The colour of note `index` of a clip's preview: velocity sets the alpha,
// pan tints red or blue, cutoff tints green.
Rgba8 note_preview_color(const PianoRollNote& note, std::size_t index);

// The preview of a MIDI clip's notes in `body`, the source repeating every
// `source_span` beats (the clip's length when absent); clip_x is the x of
// the clip's start. Only copies that reach into [visible_left,
// visible_right] are made.
std::vector<NoteShape> note_preview_shapes(const Clip& clip, std::optional<float> source_span, const CanvasRect& body,
                                           float clip_x, float pixels_per_beat, float visible_left,
                                           float visible_right);

}  // namespace velmora
