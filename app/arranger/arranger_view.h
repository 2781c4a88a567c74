#pragma once
// The arranger's drawing: draw_arranger runs once per frame while the central
// view is the arranger. The other declarations are shared by its drawing
// files only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/arranger_frame_requests.h"
#include "app/arranger/arranger_input_records.h"
#include "app/arranger/arranger_paint_geometry.h"
#include "app/arranger/arranger_tools.h"
#include "app/arranger/clip_drag_update.h"

struct ImDrawList;

namespace velmora {

struct DawApp;

// Lays out the canvas, paints the rows, clips, ruler and headers, and turns
// the pointer and the G and B keys into the arranger's edits: draws the
// frame, then carries out what it recorded.
void draw_arranger(DawApp& app);

// Draws one frame and returns what the user asked for in it, in the order
// the frame met it. Changes neither the project nor the engine, except the
// Auto Performance button, whose layout the rows show in the same frame.
ArrangerFrameRequests draw_arranger_frame(DawApp& app);

// ---- shared by the arranger's drawing files ----

// The popup a secondary click on a clip opens.
inline constexpr const char* kClipMenuPopup = "arranger_clip_menu";

// One frame's painting surface: the canvas's draw list and its rectangles.
struct ArrangerPainter {
    ImDrawList* list = nullptr;
    ArrangerFrame frame;
    // Pushes a clip rectangle for what follows until the returned scope ends.
    struct ClipScope {
        ImDrawList* list;
        ClipScope(ImDrawList* l, const CanvasRect& r);
        ~ClipScope();
        ClipScope(const ClipScope&) = delete;
        ClipScope& operator=(const ClipScope&) = delete;
    };
};

enum class LabelAnchor { LeftTop, LeftCentre };
// Text with a dark outline in the proportional font, readable on any colour.
void paint_label(ImDrawList* list, CanvasPoint at, LabelAnchor anchor, std::string_view text, float size, Rgba8 color);

// Grid, loop band and header column below the rows.
void paint_arranger_underlay(const DawApp& app, const ArrangerPainter& painter);
// Overlays of the tools, the ruler with its grid over the clips, the loop
// lines and the cursor.
void paint_arranger_overlay(const DawApp& app, const ArrangerPainter& painter, const CanvasOverlays& overlays);

struct ArrangerFrameInput {
    ArrangerKeys keys;
    std::optional<CanvasPoint> pointer;
};

// The visible rows with their clips, each clip's region and input (lane
// rows' input into `lane_records`); the cursor the clips ask for.
ArrangerCursor draw_arranger_rows(DawApp& app, const ArrangerPainter& painter, const ArrangerRows& rows,
                                  ArrangerFrameRecords& records, ArrangerInputRecords& lane_records,
                                  const ArrangerFrameInput& input);
void paint_clip_note_preview(const DawApp& app, ImDrawList* list, const CanvasRect& rect, const Clip& clip,
                             float clip_x, float pixels_per_beat);
void paint_track_headers(DawApp& app, const ArrangerPainter& painter, const ArrangerRows& rows,
                         std::optional<CanvasPoint> pointer);

// ---- input (arranger_input_view.cpp); the pointer ones right after the canvas item ----
PointerInput arranger_pointer_input();
ArrangerKeys arranger_keys();
WheelInput arranger_wheel_input();
ClipDragPointer clip_drag_pointer();
void show_arranger_cursor(ArrangerCursor cursor);

}  // namespace velmora
