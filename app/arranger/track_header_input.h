#pragma once
// Input of the arranger's track headers and automation-lane rows through the
// arranger's pointer regions: opening a track's lanes, selecting a track,
// dragging a track's name onto another row, and writing automation points.
// What they report goes into the frame's records; nothing is carried out
// here but the expand toggle and the lane choice.

#include <cstddef>
#include <optional>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/arranger_input_records.h"
#include "app/model/automation.h"

namespace velmora {

struct DawApp;

// The header cell of a track whose row starts at row_top.
CanvasRect track_header_cell(const ArrangerFrame& frame, float row_top);
// The expand button of a header cell (12 by 12, left, centred vertically).
CanvasRect track_expand_button(const CanvasRect& header);

// "inst" for the instrument, "fx_<slot>" for an effect.
std::string automation_target_text(const AutomationTarget& target);

// Registers track t's expand button (when it has lanes) and name area (when
// its header is not scrolled under the ruler) and records a track click, a
// drag start or a track move they report. `pointer` is the pointer of the
// frame, used when the name area does not report where a drag ended. True
// when the name area was clicked with the secondary button: its menu opens.
bool track_header_input(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows, std::size_t track,
                        std::optional<CanvasPoint> pointer, ArrangerInputRecords& records);

// Registers the automation-lane row of (track, lane) over `region`; a click
// or each frame of a drag chooses the lane and records a point under the
// pointer, its value measured in `lane_cell`.
void automation_lane_row_input(DawApp& app, const ArrangerFrame& frame, std::size_t track, std::size_t lane,
                               const CanvasRect& region, const CanvasRect& lane_cell, ArrangerInputRecords& records);

}  // namespace velmora
