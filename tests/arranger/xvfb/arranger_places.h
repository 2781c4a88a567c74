#pragma once
// Places in the arranger of the real window, found from the frame it laid out
// last: a track's row at a beat, the ruler, a track's header.

#include <imgui.h>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/track_header_input.h"
#include "app/shell/daw_app.h"
#include "shell/xvfb/window_script.h"

namespace velmora::testing {

inline ArrangerRows rows_of(const DawApp& app) { return build_arranger_rows(app.project.tracks, app.expanded_tracks); }

// The frame the arranger laid out last, from its recorded canvas and view.
inline ArrangerFrame frame_of(const DawApp& app) {
    ArrangerViewState view = app.arranger_view;
    ArrangerLimitsInput limits;
    limits.canvas = app.arranger_input.arranger_canvas;
    limits.row_count = rows_of(app).rows.size();
    limits.content_end = arranger_content_end(app.project.tracks, app.cursor_beat);
    limits.cursor_beat = app.cursor_beat;
    return layout_arranger_frame(view, limits);
}

inline float row_top(const DawApp& app, std::size_t track) { return frame_of(app).row_top(rows_of(app).row_of_track(track)); }

// The middle of a track's row at a beat.
inline Where lane(float beat, std::size_t track) {
    return [=](DawApp& app) { return ImVec2(frame_of(app).beat_x(beat), row_top(app, track) + kRowHeight * 0.5f); };
}

inline Where ruler(float beat) {
    return [=](DawApp& app) {
        const ArrangerFrame f = frame_of(app);
        return ImVec2(f.beat_x(beat), (f.ruler.y0 + f.ruler.y1) * 0.5f);
    };
}

// The middle of a track's header (its name area).
inline Where header(std::size_t track) {
    return [=](DawApp& app) {
        const CanvasRect cell = track_header_cell(frame_of(app), row_top(app, track));
        return ImVec2((cell.x0 + cell.x1) * 0.5f, (cell.y0 + cell.y1) * 0.5f);
    };
}

}  // namespace velmora::testing
