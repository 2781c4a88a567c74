// The arranger's grid, loop range, ruler, tool overlays and cursor line, and
// the small painting helpers its drawing files share.

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "app/arranger/arranger_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/theme_view.h"

namespace velmora {

namespace {

ImVec2 vec(float x, float y) { return {x, y}; }

// Puts a line on the half point: 99.6 and 100.3 both give 100.5, so lines keep an even look while
// the view moves by fractions.
float line_x(float x) { return std::round(x) + 0.5f; }

// Both ends must be set and the start must lie before the end; an empty or reversed loop is not
// drawn.
bool loop_shown(const DawApp& app) {
    return app.live.loop_start_beat && app.live.loop_end_beat && *app.live.loop_start_beat < *app.live.loop_end_beat;
}

// Reads both loop ends without checking them, so call it only after loop_shown has returned true.
void paint_loop_lines(const DawApp& app, const ArrangerPainter& painter, float width, ImU32 color) {
    const ArrangerFrame& f = painter.frame;
    for (const float beat : {*app.live.loop_start_beat, *app.live.loop_end_beat}) {
        const float x = f.beat_x(beat);
        painter.list->AddLine(vec(x, f.lanes.y0), vec(x, f.lanes.y1), color, width);
    }
}

}  // namespace

// The last argument intersects the new rectangle with the current one, so a nested scope can only
// narrow the drawing area. The destructor pops it, which keeps pushes and pops paired on each way
// out of a block.
ArrangerPainter::ClipScope::ClipScope(ImDrawList* l, const CanvasRect& r) : list(l) {
    list->PushClipRect({r.x0, r.y0}, {r.x1, r.y1}, true);
}
ArrangerPainter::ClipScope::~ClipScope() { list->PopClipRect(); }

void paint_label(ImDrawList* list, CanvasPoint at, LabelAnchor anchor, std::string_view text, float size, Rgba8 color) {
    const TextAnchor placed{HorizontalAnchor::Left,
                            anchor == LabelAnchor::LeftCentre ? VerticalAnchor::Center : VerticalAnchor::Top};
    paint_outlined_text(*list, ImVec2(at.x, at.y), placed, text, ImGui::GetFont(), size, color);
}

// Has to run before the rows and track headers are painted, since the header column's opaque fill
// and the loop's tint would cover them.
void paint_arranger_underlay(const DawApp& app, const ArrangerPainter& painter) {
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;
    {
        const ArrangerPainter::ClipScope lanes(list, f.lanes);
        for (const GridLine& line : visible_grid_lines(f, f.lanes.x0, f.lanes.x1)) {
            const float x = line_x(line.x);
            if (line.bar) {
                list->AddLine(vec(x, f.lanes.y0), vec(x, f.lanes.y1), IM_COL32(20, 22, 26, 110), 2.0f);
                if (line.bar_index % 2 != 0) {
                    // The shading starts at the unrounded x and spans one bar. The list begins
                    // with the bar holding the left edge, so a bar cut by that edge is shaded too;
                    // the lanes scope trims it.
                    list->AddRectFilled(vec(line.x, f.lanes.y0), vec(line.x + f.bar_beats * f.pixels_per_beat, f.lanes.y1),
                                        IM_COL32(4, 6, 8, 120));
                }
            } else {
                list->AddLine(vec(x, f.lanes.y0), vec(x, f.lanes.y1), IM_COL32(14, 16, 20, 90), 1.0f);
            }
        }
        if (loop_shown(app)) {
            list->AddRectFilled(vec(f.beat_x(*app.live.loop_start_beat), f.lanes.y0),
                                vec(f.beat_x(*app.live.loop_end_beat), f.lanes.y1), IM_COL32(90, 120, 220, 36));
            paint_loop_lines(app, painter, 1.2f, IM_COL32(140, 180, 255, 255));
        }
    }
    const ArrangerPainter::ClipScope header(list, f.header_column);
    list->AddRectFilled(vec(f.header_column.x0, f.header_column.y0), vec(f.header_column.x1, f.header_column.y1),
                        IM_COL32(18, 20, 24, 255));
}

// Runs after the clips are painted. The order inside matters too: tool overlays first, then the
// opaque ruler, which hides any part of them reaching up into it, then grid lines, loop edges and
// the cursor, so the cursor stays on top.
void paint_arranger_overlay(const DawApp& app, const ArrangerPainter& painter, const CanvasOverlays& overlays) {
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;
    if (overlays.rubber_band) {
        const CanvasRect& r = *overlays.rubber_band;
        list->AddRect(vec(r.x0, r.y0), vec(r.x1, r.y1), IM_COL32(120, 170, 255, 255), 0.0f, 0, 1.2f);
        list->AddRectFilled(vec(r.x0, r.y0), vec(r.x1, r.y1), IM_COL32(80, 120, 200, 40));
    }
    if (overlays.draw_preview) {
        const CanvasRect& r = *overlays.draw_preview;
        list->AddRect(vec(r.x0, r.y0), vec(r.x1, r.y1), IM_COL32(120, 220, 160, 255), 0.0f, 0, 1.2f);
        list->AddRectFilled(vec(r.x0, r.y0), vec(r.x1, r.y1), IM_COL32(60, 140, 90, 40));
    }
    if (overlays.slice_line) {
        const CanvasRect& r = *overlays.slice_line;
        list->AddRectFilled(vec(r.x0, r.y0), vec(r.x1, r.y1), IM_COL32(255, 210, 92, 160), 1.5f);
        list->AddRect(vec(r.x0 - 1.0f, r.y0), vec(r.x1 + 1.0f, r.y1), IM_COL32(255, 230, 150, 255), 1.5f, 0, 1.0f);
    }

    // The ruler, its grid drawn again over the clips.
    list->AddRectFilled(vec(f.ruler.x0, f.ruler.y0), vec(f.ruler.x1, f.ruler.y1), IM_COL32(0, 0, 0, 255));
    // Bar bands and numbers start at beat 0, or at the canvas edge once beat 0 has scrolled off to
    // the left.
    const CanvasRect ruler_visible{std::max(f.origin_x, f.canvas.x0), f.canvas.y0, f.canvas.x1,
                                   f.canvas.y0 + kRulerHeight};
    const float right = f.canvas.x1 - kLaneMargin;
    for (const GridLine& line : visible_grid_lines(f, f.lanes.x0, right)) {
        if (line.bar) {
            const ArrangerPainter::ClipScope ruler(list, ruler_visible);
            const float band_end = std::min(line.x + f.bar_beats * f.pixels_per_beat, f.canvas.x1);
            const ImU32 band = line.bar_index % 2 != 0 ? IM_COL32(0, 0, 0, 255) : IM_COL32(8, 8, 8, 255);
            list->AddRectFilled(vec(line.x, f.ruler.y0), vec(band_end, f.ruler.y1), band);
        }
        {
            // Ruler and lanes take turns with separate scopes, since one nested in the other would
            // leave just their overlap. The band is painted before its number, which it would
            // otherwise cover.
            const ArrangerPainter::ClipScope lanes(list, f.lanes);
            const float x = line_x(line.x);
            if (line.bar) {
                list->AddLine(vec(x, f.lanes.y0), vec(x, f.lanes.y1), IM_COL32(48, 52, 60, 170), 2.0f);
            } else {
                list->AddLine(vec(x, f.lanes.y0), vec(x, f.lanes.y1), IM_COL32(32, 36, 44, 120), 1.0f);
            }
        }
        if (line.bar) {
            const ArrangerPainter::ClipScope ruler(list, ruler_visible);
            const std::string number = std::to_string(line.bar_number);
            paint_label(list, {line.x + 4.0f, f.canvas.y0 + 2.0f}, LabelAnchor::LeftTop, number, 12.0f,
                        opaque(200, 200, 200));
        }
    }
    list->AddLine(vec(f.canvas.x0, f.ruler.y1), vec(f.canvas.x1, f.ruler.y1), IM_COL32(28, 30, 34, 255), 1.2f);

    // The loop's edges were painted under the clips by paint_arranger_underlay; repeating them
    // here keeps them visible across clips.
    if (loop_shown(app)) paint_loop_lines(app, painter, 1.4f, IM_COL32(150, 190, 255, 255));
    // The cursor is left out when it lies before beat 0 or in the margin at the right, and its
    // ends stop 4 points short of the canvas.
    if (f.origin_x <= f.cursor_x && f.cursor_x <= f.canvas.x1 - kLaneMargin) {
        list->AddLine(vec(f.cursor_x, f.canvas.y0 + 4.0f), vec(f.cursor_x, f.canvas.y1 - 4.0f),
                      IM_COL32(255, 96, 80, 255), 1.6f);
    }
}

}  // namespace velmora
