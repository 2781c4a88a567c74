// The arranger's rows: automation-lane rows, track rows with their clips
// (bar shading, repeat marks, labels, note previews) and each clip's input
// region, then the track headers.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/arranger/arranger_view.h"
#include "app/arranger/clip_label.h"
#include "app/arranger/clip_waveform_view.h"
#include "app/arranger/track_header_input.h"
#include "app/shell/daw_app.h"
#include "app/arranger/waveform_picture_commands.h"
#include "app/clip_audio/audio_clip_lengths_commands.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

ImVec2 vec(float x, float y) { return {x, y}; }

// The chevrons are drawn 12 points square from pictures twice as fine.
constexpr int kChevronPixels = 24;

ImU32 with_alpha(Rgba8 c, std::uint8_t alpha) { return IM_COL32(c.r, c.g, c.b, alpha); }

// Gives an inverted rectangle, with a negative width or height, when the two do not overlap, so
// callers have to test the size before using it.
CanvasRect intersect(const CanvasRect& a, const CanvasRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Returns a view into the caller's text, so nothing is copied and the result lives only as long as
// that text. The cast to unsigned char is needed because std::isspace is undefined for negative
// values, which bytes of UTF-8 text can have.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Measures at 11 points, the size paint_clip draws its labels with; change both together or fitted
// labels will no longer match their clips. The end pointer is passed because a string_view need
// not end in a zero.
float label_width(std::string_view text) {
    return ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Paints one automation lane: its background and curve in the lane cell, then its name in the
// header column. The row holds only indices, so both are checked against the project before use,
// and a row that no longer matches paints nothing.
void paint_automation_row(const DawApp& app, const ArrangerPainter& painter, const ArrangerRow& row,
                          const CanvasRect& header_cell, const CanvasRect& lane_cell) {
    if (row.track >= app.project.tracks.size()) return;
    const Track& track = app.project.tracks[row.track];
    if (row.lane >= track.automation_lanes.size()) return;
    const AutomationLane& lane = track.automation_lanes[row.lane];
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;
    {
        // This scope has to close before the header's opens: a clip scope is intersected with the
        // current one, so a nested header scope would be cut to the lanes.
        const ArrangerPainter::ClipScope clip(list, f.lanes);
        const bool selected = app.selected_automation_lane == std::pair{row.track, row.lane};
        list->AddRectFilled(vec(lane_cell.x0, lane_cell.y0), vec(lane_cell.x1, lane_cell.y1),
                            selected ? IM_COL32(10, 12, 18, 255) : IM_COL32(6, 8, 12, 255));
        list->AddRect(vec(lane_cell.x0, lane_cell.y0), vec(lane_cell.x1, lane_cell.y1), IM_COL32(0, 0, 0, 255));
        std::vector<ImVec2> points;
        for (const AutomationPoint& point : lane.points) {
            const float x = f.beat_x(point.beat);
            if (x < lane_cell.x0 - 2.0f || x > lane_cell.x1 + 2.0f) continue;
            // y grows downwards, so value 0 sits on the cell's bottom edge and 1 on its top; in a
            // cell 40 points high, 0.25 is 10 points above the bottom.
            points.push_back(vec(x, lane_cell.y1 - point.value * lane_cell.height()));
        }
        if (points.size() >= 2) {
            list->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(180, 200, 255, 255), 0, 1.2f);
        } else if (points.size() == 1) {
            list->AddCircleFilled(points.front(), 2.5f, IM_COL32(200, 220, 255, 255));
        }
    }
    const ArrangerPainter::ClipScope header(list, f.header_column);
    const std::string label = "\xe2\x80\xa2 " + lane.name;
    paint_label(list, {header_cell.x0 + 18.0f, (header_cell.y0 + header_cell.y1) * 0.5f}, LabelAnchor::LeftCentre, label,
                12.0f, opaque(140, 160, 200));
}

// Paints one clip into the lane cell; the clip's visible rectangle, or none
// when nothing of it shows.
std::optional<CanvasRect> paint_clip(const DawApp& app, const ArrangerPainter& painter, std::size_t track_index,
                                     const Clip& clip, const CanvasRect& lane_cell) {
    const ArrangerFrame& f = painter.frame;
    const float ppb = f.pixels_per_beat;
    // Offset of beat 0 from the left edge of the lanes, negative once the view has scrolled right.
    // At -200 with 20 points per beat, beat 10 is at that edge and lo becomes 9; the extra beat on
    // each side keeps this a coarse test, made exact by the edge comparison below.
    const float scroll_x = f.origin_x - f.canvas.x0 - kHeaderColumnWidth;
    const float lo = std::max(-scroll_x / ppb, 0.0f) - 1.0f;
    const float hi = (f.canvas.width() - scroll_x) / ppb + 1.0f;
    if (clip.start_beats + clip.length_beats < lo || clip.start_beats > hi) return std::nullopt;
    const float x = f.beat_x(clip.start_beats);
    const float w = std::max(clip.length_beats * ppb, 1.0f);
    // left and right are cut to the cell while x stays the clip's true start, which may be far off
    // screen. The label uses the cut edge, so it stays in view when the clip's beginning is
    // scrolled away; the note preview gets x, so its notes keep their place on the beat axis.
    const float left = std::max(x, lane_cell.x0);
    const float right = std::min(x + w, lane_cell.x1);
    if (right <= left || std::max(lane_cell.y0, f.canvas.y0 + kRulerHeight) >= lane_cell.y1) return std::nullopt;

    ImDrawList* list = painter.list;
    const CanvasRect c{left, lane_cell.y0, right, lane_cell.y1};
    const Rgba8 color = track_color_for(app, track_index);
    const bool selected = app.selected_clips.contains(clip.id);
    list->AddRectFilled(vec(left, c.y0 + kClipHeaderHeight), vec(right, c.y1), with_alpha(color, 70));
    list->AddRectFilled(vec(left, c.y0), vec(right, c.y0 + kClipHeaderHeight), with_alpha(color, selected ? 220 : 170));

    // Only the visible beats of the clip are walked.
    const double visible_from = (static_cast<double>(left) - f.origin_x) / ppb;
    const double visible_to = (static_cast<double>(right) - f.origin_x) / ppb;
    for (const BeatSpan& span : odd_bar_spans(clip.start_beats, clip.length_beats, visible_from, visible_to)) {
        list->AddRectFilled(vec(f.beat_x(static_cast<float>(span.from)), c.y0),
                            vec(f.beat_x(static_cast<float>(span.to)), c.y1), IM_COL32(0, 0, 0, 28));
    }
    list->AddRect(vec(left, c.y0), vec(right, c.y1), to_im_color(scale_color_rgb(color, selected ? 1.0f : 0.7f)), 0.0f, 0,
                  selected ? 2.0f : 1.0f);
    // Without a value here no repeat marks are made, and the note preview falls back to the clip's
    // own length.
    const std::optional<float> span = clip_source_span_beats(app, clip);
    for (const double beat : repeat_mark_beats(clip.start_beats, clip.length_beats, span, visible_from, visible_to, ppb)) {
        const float mark = static_cast<float>(f.origin_x + beat * ppb);
        if (mark < left || mark > right) continue;
        list->AddLine(vec(mark, c.y0), vec(mark, c.y1), IM_COL32(220, 230, 255, 120), 1.0f);
    }
    if (app.settings.show_clip_labels) {
        // Trimming only decides whether the name is blank; a name with text in it is drawn with
        // its spaces. The view points into the clip or at a literal, so it stays valid here.
        std::string_view name = trimmed(clip.name).empty() ? (clip.is_midi ? "MIDI" : "Audio") : std::string_view(clip.name);
        const std::string label = fit_clip_label(name, right - left, label_width);
        paint_label(list, {left + 4.0f, c.y0 + kClipHeaderHeight * 0.5f}, LabelAnchor::LeftCentre, label, 11.0f,
                    opaque(255, 255, 255));
    }
    if (clip.is_midi) {
        // For a clip 3 points wide this body is -1 wide, which paint_clip_note_preview turns away.
        const CanvasRect body{left + 2.0f, c.y0 + kClipHeaderHeight + 2.0f, right - 2.0f, c.y1 - 2.0f};
        paint_clip_note_preview(app, list, body, clip, x, ppb);
    } else {
        const CanvasRect body{left + 6.0f, c.y0 + kClipHeaderHeight + 8.0f, right - 6.0f, c.y1 - 8.0f};
        // The two locals hold the lists for the length of the paint call, which receives plain
        // pointers.
        const SharedPeakList peaks = clip_waveform_peaks(app, clip);
        const SharedBandList bands = clip_waveform_bands(app, clip);
        paint_clip_waveform(app, list, body, clip.id, peaks.get(), bands.get(), clip, WaveformBeatAxis{f.origin_x, ppb});
    }
    return c;
}

}  // namespace

// Draws the note shapes that fall in both rect and the list's current clip rectangle. That
// rectangle is read before this function pushes its own scope, and only the horizontal extent is
// passed on, to limit how many copies of a repeating source are built.
void paint_clip_note_preview(const DawApp& app, ImDrawList* list, const CanvasRect& rect, const Clip& clip,
                             float clip_x, float pixels_per_beat) {
    if (clip.midi_notes.empty() || rect.width() <= 0.0f || rect.height() <= 0.0f) return;
    // The painter's own clip narrows what is visible further.
    const ImVec4 clip_rect = list->_ClipRectStack.empty() ? ImVec4(rect.x0, rect.y0, rect.x1, rect.y1)
                                                         : list->_ClipRectStack.back();
    const CanvasRect visible = intersect(rect, {clip_rect.x, clip_rect.y, clip_rect.z, clip_rect.w});
    if (visible.width() <= 0.0f) return;
    // Shapes can exceed the body, since notes are at least 2 points wide and rows at least 1 point
    // high; this scope cuts them off.
    const ArrangerPainter::ClipScope clip_to(list, rect);
    for (const NoteShape& note : note_preview_shapes(clip, clip_source_span_beats(app, clip), rect, clip_x,
                                                     pixels_per_beat, visible.x0, visible.x1)) {
        list->AddRectFilled(vec(note.rect.x0, note.rect.y0), vec(note.rect.x1, note.rect.y1), to_im_color(note.color),
                            2.0f);
    }
}

// Paints and registers input row by row: the row's cells are cut to the visible areas, the
// background is filled, then each clip is painted and, if any of it shows, given an input region
// whose response goes to handle_clip_body. What the user did to a clip is written to the records,
// not applied to the project here. The returned cursor is the last one other than the arrow that a
// clip asked for.
ArrangerCursor draw_arranger_rows(DawApp& app, const ArrangerPainter& painter, const ArrangerRows& rows,
                                  ArrangerFrameRecords& records, ArrangerInputRecords& lane_records,
                                  const ArrangerFrameInput& input) {
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;
    ArrangerCursor cursor = ArrangerCursor::Arrow;
    const VisibleRows visible = visible_arranger_rows(f, rows.rows.size());
    for (std::size_t r = visible.first; r < visible.end; ++r) {
        const ArrangerRow& row = rows.rows[r];
        const float y = f.row_top(r);
        const CanvasRect header_cell = intersect({f.canvas.x0, y, f.canvas.x0 + kHeaderColumnWidth, y + kRowHeight},
                                                 f.header_column);
        const CanvasRect lane_cell = intersect({f.canvas.x0 + kHeaderColumnWidth, y, f.canvas.x1 - kLaneMargin, y + kRowHeight},
                                               f.lanes);
        const CanvasRect region = intersect({f.canvas.x0, std::max(y, f.canvas.y0 + kRulerHeight),
                                             f.canvas.x1 - kLaneMargin, y + kRowHeight},
                                            f.lanes);
        // A row wholly outside the lanes comes out of intersect with no height or a negative one;
        // it gets neither paint nor input.
        if (region.height() <= 0.0f || lane_cell.height() <= 0.0f) continue;
        if (row.kind == ArrangerRowKind::AutomationLaneRow) {
            paint_automation_row(app, painter, row, header_cell, lane_cell);
            automation_lane_row_input(app, f, row.track, row.lane, region, lane_cell, lane_records);
            continue;
        }
        if (row.track >= app.project.tracks.size()) continue;
        {
            const ArrangerPainter::ClipScope lanes(list, f.lanes);
            list->AddRectFilled(vec(lane_cell.x0, lane_cell.y0), vec(lane_cell.x1, lane_cell.y1), IM_COL32(0, 0, 0, 255));
            list->AddRect(vec(lane_cell.x0, lane_cell.y0), vec(lane_cell.x1, lane_cell.y1), IM_COL32(0, 0, 0, 255));
        }
        const RegionResponse row_response = app.arranger_input.arranger_regions.add(
            region_id("arranger_track_row_", row.track), region, RegionSense::Click);
        if (row_response.clicked) records.track_click = row.track;

        // The clips' input is only recorded, so the list holds still while it is walked.
        for (const Clip& clip : app.project.tracks[row.track].clips) {
            std::optional<CanvasRect> shown;
            {
                const ArrangerPainter::ClipScope lanes(list, f.lanes);
                shown = paint_clip(app, painter, row.track, clip, lane_cell);
            }
            if (!shown) continue;
            // The input region stops at the ruler's lower edge, so pressing on the ruler does not
            // reach a clip scrolled beneath it.
            const CanvasRect body{shown->x0, std::max(shown->y0, f.canvas.y0 + kRulerHeight), shown->x1, shown->y1};
            ClipBodyEvent event;
            event.clip = {clip.id, row.track};
            event.clip_start = clip.start_beats;
            event.left = shown->x0;
            event.right = shown->x1;
            event.response =
                app.arranger_input.arranger_regions.add(region_id("clip_", clip.id), body, RegionSense::ClickAndDrag);
            event.press_origin = app.arranger_input.arranger_regions.press_origin();
            event.pointer = input.pointer;
            const ClipBodyAction action =
                handle_clip_body(records, event, app.arranger_view.arranger_tool, input.keys, f);
            if (action.cursor != ArrangerCursor::Arrow) cursor = action.cursor;
            if (action.open_piano_roll) records.open_piano_roll = PianoRollOpening{action.piano_roll_focus_beat};
            if (action.drag && action.drag->position) {
                records.drag_request =
                    ClipDragRequest{event.clip, action.drag->mode, *action.drag->position, input.keys.shift};
            }
            if (action.open_context_menu) {
                // The popup is opened by name alone, so the clip it was opened for is stored
                // separately for the menu to act on.
                app.arranger_input.clip_menu_target = ClipRef{clip.id, row.track};
                // ImGui ties a popup's id to the current ID stack, so this call and the code that
                // begins the popup must run at the same stack level.
                ImGui::OpenPopup(kClipMenuPopup);
            }
        }
    }
    return cursor;
}

// Walks the tracks and asks row_of_track for each row, since automation-lane rows can lie between
// tracks and a track's index is then not its row index.
void paint_track_headers(DawApp& app, const ArrangerPainter& painter, const ArrangerRows& rows,
                         std::optional<CanvasPoint> pointer) {
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;
    const ArrangerPainter::ClipScope header(list, f.header_column);
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        const Track& track = app.project.tracks[t];
        const float y = f.row_top(rows.row_of_track(t));
        // The header clip leaves out what is off screen; skip building it.
        if (y + kRowHeight < f.header_column.y0 || y > f.header_column.y1) continue;
        const CanvasRect h{f.canvas.x0 + 8.0f, y, f.canvas.x0 + kHeaderColumnWidth, y + kRowHeight};
        const float centre_y = y + kRowHeight * 0.5f;
        const bool selected = app.selected_track == t;
        const Rgba8 color = track_color_for(app, t);
        list->AddRectFilled(vec(h.x0, h.y0), vec(h.x1, h.y1),
                            selected ? to_im_color(scale_color_rgb(color, 0.35f)) : with_alpha(color, 90));
        const bool has_lanes = !track.automation_lanes.empty();
        if (has_lanes) {
            const CanvasRect button = track_expand_button(h);
            const bool expanded = app.expanded_tracks.contains(t);
            const std::optional<TextureId> icon =
                icon_texture(app, expanded ? "chevron-down.svg" : "chevron-right.svg", kChevronPixels);
            if (icon) {
                list->AddImage(reinterpret_cast<ImTextureID>(*icon), vec(button.x0, button.y0), vec(button.x1, button.y1));
            }
            if (pointer && button.contains(*pointer)) {
                list->AddRectFilled(vec(button.x0, button.y0), vec(button.x1, button.y1), IM_COL32(0, 0, 0, 90), 2.0f);
            }
        }
        paint_label(list, {h.x0 + (has_lanes ? 22.0f : 6.0f), centre_y}, LabelAnchor::LeftCentre, track.name, 12.0f,
                    selected ? opaque(220, 235, 255) : opaque(220, 220, 220));
        const ImVec2 box_min = vec(h.x1 - 24.0f - 18.0f, centre_y - 4.0f);
        const ImVec2 box_max = vec(h.x1 - 24.0f + 18.0f, centre_y + 4.0f);
        list->AddRectFilled(box_min, box_max, IM_COL32(16, 20, 24, 255), 3.0f);
        // The runtime list may be shorter than the track list; such a track shows an empty meter.
        // Clamping to 1 keeps the bar inside its box, which is 36 points wide: a peak of 0.75
        // fills 27 points.
        const float level =
            t < app.track_runtimes.size() ? std::clamp(app.track_runtimes[t].state->peak.load(), 0.0f, 1.0f) : 0.0f;
        if (36.0f * level > 0.0f) {
            // The limits are exclusive, so exactly 0.7 is still green and exactly 0.9 still
            // yellow.
            const ImU32 bar = level > 0.9f ? IM_COL32(255, 90, 64, 255)
                              : level > 0.7f ? IM_COL32(250, 200, 80, 255)
                                             : IM_COL32(90, 210, 120, 255);
            list->AddRectFilled(box_min, vec(box_min.x + 36.0f * level, box_max.y), bar, 3.0f);
        }
    }
}

}  // namespace velmora
