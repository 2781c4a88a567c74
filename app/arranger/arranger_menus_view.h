#pragma once
// The arranger's rows of controls above the timeline (clip labels, Grid
// Snap, tools), its context menus (clip, loop, track header) and the track
// headers' input. The arranger calls each at its place in the frame; a menu
// function draws the items of a popup the arranger has open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/arranger_input_records.h"
#include "app/arranger/arranger_view_state.h"

namespace velmora {

struct DawApp;

using OpaqueColor = std::array<std::uint8_t, 3>;

// Row 1: "Hide clip labels" at the right end of the row.
void draw_clip_label_toggle(DawApp& app);
// Row 2: "Grid Snap" and its None / Cell / Beat / Bar choice.
void draw_arranger_snap_combo(DawApp& app);
// Row 3: "Tools", the four tool buttons and "Auto Performance"; true when
// Auto Performance was clicked, for the caller to build after drawing.
bool draw_arranger_tools(DawApp& app);
// One tool button; a click makes its tool the arranger's tool.
void draw_tool_button(DawApp& app, ArrangerTool tool, std::string_view icon);

// The clip menu of a clip on track t: clone, make unique, merge, delete; the
// item chosen is recorded, for after the arranger is drawn.
void draw_clip_context_menu(DawApp& app, std::uint64_t clip_id, std::size_t track, ArrangerInputRecords& records);
// The ruler's menu, at the pointer position captured when it opened; the
// item chosen is recorded with the beat under that position.
void draw_loop_menu(DawApp& app, std::optional<CanvasPoint> position, float origin_x, float pixels_per_beat,
                    OpaqueColor colour, ArrangerInputRecords& records);
// The track header menu of track t: records the chosen TrackMenuAction.
void draw_track_header_menu(std::size_t track, ArrangerInputRecords& records);

// Every track header's input (expand buttons, name areas) and the track menu
// a secondary click on a name area opens. `pointer` is the frame's pointer
// position when it is over the arranger.
void handle_track_headers(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows,
                          std::optional<CanvasPoint> pointer, ArrangerInputRecords& records);

// An image-and-text button: the icon (drawn at icon_size, tinted) and the
// caption in `tint`, at least `min_size` large, filled with `fill` when
// given (premultiplied). True when clicked.
bool draw_icon_text_button(DawApp& app, std::string_view id, std::string_view icon, std::string_view caption, std::uint32_t tint,
                           float icon_size, float min_width, float min_height, std::optional<std::uint32_t> fill);

}  // namespace velmora
