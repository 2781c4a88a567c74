/*
 * Turns beat positions into lists of lines, spans and note rectangles without drawing anything;
 * the row and ruler painters loop over the results. Each list builder works out by division the
 * first index that can be seen, then steps forward until it passes the right edge or the end of
 * the clip, so distance from beat 0 adds no work. Positions come from a whole-number index times
 * the step, not from a running sum, so rounding errors do not pile up.
 */
#include "app/arranger/arranger_paint_geometry.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kBarBeats = 4.0;

// Every how many marks one is drawn so that drawn marks lie a point apart.
std::int64_t stride_for(double spacing_points) {
    // Written as a negated test so that NaN also takes this exit, before the division below.
    if (!(spacing_points > 0.0)) return 1;
    if (spacing_points >= 1.0) return 1;
    // A spacing of 0.3 points gives ceil(3.33) = 4, which leaves the drawn marks 1.2 points apart.
    return static_cast<std::int64_t>(std::ceil(1.0 / spacing_points));
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

std::vector<GridLine> visible_grid_lines(const ArrangerFrame& frame, float left, float right) {
    std::vector<GridLine> lines;
    const double step = frame.ruler_step;
    const double step_points = step * frame.pixels_per_beat;
    if (!(step_points > 0.0) || !(right >= left)) return lines;
    const std::int64_t per_bar = steps_per_bar(frame.ruler_step);
    const double origin = frame.origin_x;
    // Starting at the bar line at or before `left` keeps its band painted.
    auto first = static_cast<std::int64_t>(std::max(std::floor((left - origin) / step_points), 0.0));
    first -= first % per_bar;
    // Upper bound on the lines needed: those between the edges, up to a bar's worth added by
    // rounding back, and two for partial steps at the ends. The break below usually ends the loop
    // first.
    const auto room = static_cast<std::int64_t>((right - left) / step_points) + per_bar + 2;
    for (std::int64_t n = first; n < first + room; ++n) {
        const double x = origin + static_cast<double>(n) * step_points;
        if (x > right) break;
        GridLine line;
        line.x = static_cast<float>(x);
        line.bar = n % per_bar == 0;
        line.bar_index = n / per_bar;
        line.bar_number = static_cast<std::int64_t>(std::floor(static_cast<double>(n) * step / kBarBeats)) + 1;
        lines.push_back(line);
    }
    return lines;
}

std::vector<BeatSpan> odd_bar_spans(float start, float length, double visible_from, double visible_to) {
    std::vector<BeatSpan> spans;
    // Nothing is shaded before beat 0. A clip from 2 to 10, fully visible, passes bars 0 to 2 and
    // yields the single span 4 to 8.
    const double s = std::max(static_cast<double>(start), 0.0);
    const double e = std::max(static_cast<double>(start) + length, s);
    const double from = std::max(s, visible_from);
    const double to = std::min(e, visible_to);
    if (!(to > from)) return spans;
    for (double bar = std::floor(from / kBarBeats); bar * kBarBeats < to; bar += 1.0) {
        if (std::fmod(bar, 2.0) == 0.0) continue;
        const double b = bar * kBarBeats;
        spans.push_back({std::max(from, b), std::min(to, b + kBarBeats)});
    }
    return spans;
}

std::vector<double> repeat_mark_beats(float start, float length, std::optional<float> source_span,
                                      double visible_from, double visible_to, float pixels_per_beat) {
    std::vector<double> marks;
    if (!source_span || !(*source_span > 0.0f) || !(length > *source_span + 0.0001f)) return marks;
    const double span = *source_span;
    const double begin = start;
    // The small margin drops a mark that would fall on the clip's end: length 8 with a source of 4
    // gives one mark, 4 beats from the start.
    const double last = begin + length - 0.0001;
    const std::int64_t stride = stride_for(span * pixels_per_beat);
    auto k = static_cast<std::int64_t>(std::max(std::ceil((visible_from - begin) / span), 1.0));
    // Rounding up to a multiple of the stride keeps the same marks chosen while the view scrolls;
    // with stride 4, k = 5 becomes 8.
    k = ((k + stride - 1) / stride) * stride;
    const double to = std::min(last, visible_to);
    for (; begin + static_cast<double>(k) * span < last; k += stride) {
        const double b = begin + static_cast<double>(k) * span;
        if (b > to) break;
        marks.push_back(b);
    }
    return marks;
}

Rgba8 note_preview_color(const PianoRollNote& note, std::size_t index) {
    const bool odd = index % 2 == 1;
    const float base_r = odd ? 120.0f : 88.0f;
    const float base_g = odd ? 130.0f : 210.0f;
    const float base_b = odd ? 240.0f : 180.0f;
    const float velocity = std::clamp(static_cast<float>(note.velocity) / 127.0f, 0.0f, 1.0f);
    // Velocity 100 gives about 187, and velocity 0 is lifted from 30 to 40 so the note can still
    // be seen.
    const float alpha = std::clamp(velocity * 200.0f + 30.0f, 40.0f, 230.0f);
    const float pan = std::clamp(note.pan, -1.0f, 1.0f);
    Rgba8 c;
    c.r = to_byte(std::min(base_r + to_byte(std::max(pan, 0.0f) * 80.0f), 255.0f));
    c.g = to_byte(std::min(base_g + to_byte(std::clamp(note.cutoff, 0.0f, 1.0f) * 80.0f), 255.0f));
    c.b = to_byte(std::min(base_b + to_byte(std::max(-pan, 0.0f) * 80.0f), 255.0f));
    c.a = to_byte(alpha);
    return c;
}

std::vector<NoteShape> note_preview_shapes(const Clip& clip, std::optional<float> source_span, const CanvasRect& body,
                                           float clip_x, float pixels_per_beat, float visible_left,
                                           float visible_right) {
    std::vector<NoteShape> shapes;
    if (clip.midi_notes.empty() || !(pixels_per_beat > 0.0f)) return shapes;
    const double a = clip.start_beats;
    const double length = std::max(clip.length_beats, 0.001f);
    const double f = a + length;
    const double span = source_span.value_or(static_cast<float>(length));

    // The pitch range is taken from the notes touching the clip, on screen or not, so rows keep
    // their height while scrolling.
    int low = 127;
    int high = 0;
    bool any = false;
    for (const PianoRollNote& note : clip.midi_notes) {
        if (note.start_beats <= f && static_cast<double>(note.start_beats) + note.length_beats >= a) {
            low = std::min<int>(low, note.midi_note);
            high = std::max<int>(high, note.midi_note);
            any = true;
        }
    }
    if (!any) return shapes;
    const int rows = std::max(high - low + 1, 1);
    const float row_height = std::max(body.height() / static_cast<float>(rows), 1.0f);
    if (!(span > 0.0)) return shapes;

    // Beats of the clip (from its start) that reach the visible points.
    const double seen_from = (static_cast<double>(visible_left) - clip_x) / pixels_per_beat;
    const double seen_to = (static_cast<double>(visible_right) - clip_x) / pixels_per_beat;
    const std::int64_t stride = stride_for(span * pixels_per_beat);

    for (std::size_t i = 0; i < clip.midi_notes.size(); ++i) {
        const PianoRollNote& note = clip.midi_notes[i];
        const double d = static_cast<double>(note.start_beats) - a;
        // Only notes that start inside the source span are repeated; its end is excluded because
        // that beat is the start of the next copy.
        if (!(d >= 0.0 && d < span)) continue;
        const double note_length = note.length_beats;
        const Rgba8 color = note_preview_color(note, i);
        const float top = body.y1 - static_cast<float>(note.midi_note - low + 1) * row_height;
        const float height = std::max(row_height * 0.9f, 1.0f);
        // First copy whose end reaches the visible part: with d = 1, length 1, span 4 and
        // seen_from 10, k = 2, the copy from 9 to 10.
        auto k = static_cast<std::int64_t>(std::max(std::ceil((seen_from - note_length - d) / span), 0.0));
        k = ((k + stride - 1) / stride) * stride;
        for (;; k += stride) {
            const double rel = d + static_cast<double>(k) * span;  // from the clip's start
            if (!(rel < length) || rel > seen_to) break;
            const double visible = std::max(std::min(note_length, length - rel), 0.0);
            const float left = clip_x + static_cast<float>(rel * pixels_per_beat);
            const float width = std::max(static_cast<float>(visible * pixels_per_beat), 2.0f);
            shapes.push_back({{left, top, left + width, top + height}, color});
        }
    }
    return shapes;
}

}  // namespace velmora
