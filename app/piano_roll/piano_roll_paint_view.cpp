// Painting the piano roll's canvas. Colours are premultiplied: one with an
// alpha is used as given.

#include "app/piano_roll/piano_roll_paint_view.h"

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/piano_roll/note_colour.h"
#include "app/piano_roll/piano_keys.h"
#include "app/piano_roll/piano_roll_lines.h"
#include "app/piano_roll/piano_roll_navigation.h"
#include "app/shell/theme_view.h"

namespace velmora {

namespace {

ImVec2 vec(float x, float y) { return {x, y}; }

ImU32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return IM_COL32(r, g, b, a); }

void fill(ImDrawList& list, const CanvasRect& r, ImU32 colour, float rounding = 0.0f) {
    list.AddRectFilled(vec(r.x0, r.y0), vec(r.x1, r.y1), colour, rounding);
}

void outline(ImDrawList& list, const CanvasRect& r, ImU32 colour, float width = 1.0f, float rounding = 0.0f) {
    // The 0 is the draw flags argument, which leaves the corner choice at its default.
    list.AddRect(vec(r.x0, r.y0), vec(r.x1, r.y1), colour, rounding, 0, width);
}

void paint_text(ImDrawList& list, CanvasPoint at, std::string_view text, float size, std::uint8_t grey) {
    paint_outlined_text(list, vec(at.x, at.y), TextAnchor{}, text, ImGui::GetFont(), size, opaque(grey, grey, grey));
}

void paint_zoom_handle(ImDrawList& list, const CanvasRect& grid) {
    // The square comes from the navigation code's own function, so both share one geometry.
    const CanvasRect handle = zoom_handle_rect(grid);
    fill(list, handle, rgba(26, 30, 36), 2.0f);
    outline(list, handle, rgba(70, 90, 120), 1.0f, 2.0f);
}

// Later lines cover earlier ones: where a snap step falls on a whole beat, the beat line is drawn
// over the sub-beat line, and row lines cross over both.
void paint_grid_lines(ImDrawList& list, const PianoGrid& grid, float piano_grid) {
    const CanvasRect& g = grid.grid;
    for (const float x : sub_beat_line_xs(grid, piano_grid)) {
        list.AddLine(vec(x, g.y0), vec(x, g.y1), rgba(14, 16, 20, 120));
    }
    for (const BeatLine& line : beat_lines(grid, g.x0, g.x1)) {
        const ImU32 colour = line.bar() ? rgba(26, 28, 32, 180) : rgba(18, 20, 24, 160);
        list.AddLine(vec(line.x, g.y0), vec(line.x, g.y1), colour);
    }
    for (const RowLine& row : row_lines(grid)) {
        if (row.octave) {
            list.AddLine(vec(g.x0, row.y), vec(g.x1, row.y), rgba(60, 64, 72, 220), 1.6f);
        } else {
            list.AddLine(vec(g.x0, row.y), vec(g.x1, row.y), rgba(20, 22, 26, 160), 1.0f);
        }
    }
}

void paint_keys(ImDrawList& list, const PianoGrid& grid, const CanvasRect& keys) {
    for (const int note : visible_keys(grid)) {
        // A key cut by the grid's top edge is painted at its full height; the ruler, filled later,
        // covers the part that reaches into it.
        const CanvasRect key{keys.x0, grid.row_top(note), keys.x1, grid.row_bottom(note)};
        fill(list, key, is_black_key(note) ? rgba(24, 26, 30) : rgba(200, 200, 200));
        outline(list, key, rgba(8, 10, 12));
        if (note % 12 == 0) {
            // Note 60 is labelled C4 and note 0 is C-1.
            paint_text(list, {keys.x0 + 4.0f, key.y0 + 2.0f}, "C" + std::to_string(note / 12 - 1), 9.0f, 120);
        }
    }
}

void paint_notes(const DawApp& app, ImDrawList& list, const PianoGrid& grid, const Clip& clip) {
    const std::vector<PianoRollNote>& notes = clip.midi_notes;
    // The selection is an unordered list of indices, so it is spread into one flag per note. This
    // avoids searching the list for each note painted.
    std::vector<bool> selected(notes.size(), false);
    for (const std::size_t index : app.piano_roll.selected_notes) {
        // An index past the end of the clip's notes is ignored rather than written out of bounds.
        if (index < selected.size()) selected[index] = true;
    }
    const float lo = grid.first_visible_beat();
    const float hi = grid.last_visible_beat();
    const bool hitboxes = app.window.debug_hitboxes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PianoRollNote& note = notes[i];
        // The same beat window as in hit_test_notes, so a note skipped here cannot be grabbed
        // either.
        if (note.start_beats + note.length_beats < lo || note.start_beats > hi) continue;
        const CanvasRect rect = grid.note_rect(note);
        // The beat window has a margin, so some notes that pass it still lie wholly beside the
        // grid and are dropped by pixels.
        if (rect.x1 < grid.grid.x0 || rect.x0 > grid.grid.x1) continue;
        fill(list, rect, to_im_color(note_colour(note)));
        if (hitboxes) {
            outline(list, rect, rgba(80, 200, 255, 180));
            // This is the resize zone of hit_test_notes, reaching 8 px to both sides of the right
            // edge.
            outline(list, {rect.x1 - kNoteEdgeZone, rect.y0, rect.x1 + kNoteEdgeZone, rect.y1}, rgba(255, 120, 80, 200));
        }
        if (selected[i]) outline(list, rect, rgba(230, 240, 255), 1.4f);
    }
}

void paint_no_clip_hint(ImDrawList& list, const CanvasRect& grid) {
    constexpr std::string_view kHint = "Select a MIDI clip to edit";
    constexpr float kSize = 14.0f;
    ImFont* font = ImGui::GetFont();
    // The huge maximum width and a wrap width of 0 measure the hint as a single unbroken line. The
    // end pointer is passed because a string view carries its own length.
    const ImVec2 size = font->CalcTextSizeA(kSize, 1e9f, 0.0f, kHint.data(), kHint.data() + kHint.size());
    const ImVec2 at((grid.x0 + grid.x1 - size.x) * 0.5f, (grid.y0 + grid.y1 - size.y) * 0.5f);
    list.AddText(font, kSize, at, rgba(160, 160, 160), kHint.data(), kHint.data() + kHint.size());
}

}  // namespace

// The two background fills come first because everything else is drawn over them. With no clip the
// function returns before the clip rectangle is pushed, which keeps pushes and pops paired.
void paint_piano_grid(const DawApp& app, ImDrawList& list, const PianoRollFrame& frame, const Clip* clip) {
    const PianoRollLayout& layout = frame.layout;
    fill(list, layout.grid, rgba(12, 14, 16));
    fill(list, layout.keys, rgba(10, 12, 14));
    paint_zoom_handle(list, layout.grid);
    paint_grid_lines(list, frame.grid, app.piano_roll.piano_grid);
    paint_keys(list, frame.grid, layout.keys);
    if (clip == nullptr) {
        paint_no_clip_hint(list, layout.grid);
        return;
    }
    // Notes stay off the keyboard column when they begin left of the view.
    list.PushClipRect(vec(layout.grid.x0, layout.grid.y0), vec(layout.grid.x1, layout.grid.y1), true);
    paint_notes(app, list, frame.grid, *clip);
    // Must match the push above, or whatever is painted next on this list would stay confined to
    // the grid.
    list.PopClipRect();
}

// Meant to follow paint_piano_grid on the same draw list, since the ruler's opaque fill has to
// land on top of keys that reach up into it.
void paint_piano_cursor_and_ruler(const DawApp& app, ImDrawList& list, const PianoRollFrame& frame) {
    const PianoGrid& grid = frame.grid;
    const CanvasRect& g = grid.grid;
    const float cursor_x = grid.x_of_beat(app.cursor_beat);
    // No clip rectangle is set here, so the range test is what keeps the cursor line off the
    // keyboard column.
    if (g.x0 <= cursor_x && cursor_x <= g.x1) {
        list.AddLine(vec(cursor_x, g.y0 + 2.0f), vec(cursor_x, g.y1 - 4.0f), rgba(255, 86, 70), 1.2f);
    }

    const CanvasRect& ruler = frame.layout.ruler;
    fill(list, ruler, rgba(0, 0, 0));
    list.AddLine(vec(ruler.x0, ruler.y1), vec(ruler.x1, ruler.y1), rgba(28, 30, 34));
    // A bar's number reaches into the view from a little left of it.
    constexpr float kLabelReach = 48.0f;
    // The ruler also spans the space above the keys, so the range starts from its left edge and
    // not the grid's.
    for (const BeatLine& line : beat_lines(grid, ruler.x0 - kLabelReach, ruler.x1)) {
        if (!line.bar()) continue;
        // Bars are counted from the clip's start, beginning at 1: beat 0 is labelled 1 and beat 8
        // is labelled 3.
        paint_text(list, {line.x + 4.0f, ruler.y0 + 2.0f}, std::to_string(line.beat / 4 + 1), 10.0f, 160);
    }
}

}  // namespace velmora
