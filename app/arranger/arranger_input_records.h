#pragma once
// What the track headers, automation-lane rows and arranger menus collect
// while the arranger is drawn; the arranger carries them out after the rows
// and headers, and forgets them with the frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/loop_points.h"
#include "app/model/automation.h"

namespace velmora {

// A point written on an automation-lane row.
struct AutomationPointWrite {
    std::size_t track = 0;
    std::size_t lane = 0;
    float beat = 0.0f;
    float value = 0.0f;
    bool operator==(const AutomationPointWrite&) const = default;
};

struct TrackMove {
    std::size_t from = 0;
    std::size_t to = 0;
    bool operator==(const TrackMove&) const = default;
};

enum class TrackMenuItem : std::uint8_t {
    CloneTrack = 0,
    DuplicateTrack = 1,
    DeleteTrack = 2,
    MoveUp = 3,
    MoveDown = 4,
    ToggleSolo = 5,
    ToggleMute = 6,
};

// The item chosen in a track header's menu, for that header's track.
struct TrackMenuAction {
    TrackMenuItem item = TrackMenuItem::CloneTrack;
    std::size_t track = 0;
    bool operator==(const TrackMenuAction&) const = default;
};

enum class ClipMenuItem : std::uint8_t { Clone = 0, MakeUnique = 1, Merge = 2 };

// The item chosen in a clip's menu, for that clip.
struct ClipMenuChoice {
    ClipMenuItem item = ClipMenuItem::Clone;
    std::size_t track = 0;
    std::uint64_t clip_id = 0;
    bool operator==(const ClipMenuChoice&) const = default;
};

// The item chosen in the ruler's loop menu, with the beat it was opened at.
struct LoopMenuChoice {
    LoopMenuItem item = LoopMenuItem::SetStart;
    float beat = 0.0f;
    bool operator==(const LoopMenuChoice&) const = default;
};

struct ArrangerInputRecords {
    // In the order written.
    std::vector<AutomationPointWrite> automation_points;
    // At most one: a later move replaces an earlier one.
    std::optional<TrackMove> track_move;
    // A header's name area was clicked (the track becomes the selected one
    // unless a clip took the click).
    std::optional<std::size_t> track_click;
    std::optional<TrackMenuAction> track_menu_action;
    // The clip menu's "Delete Clip", by clip id.
    std::optional<std::uint64_t> clip_delete;
    // The clip menu's other items, and the loop menu's.
    std::optional<ClipMenuChoice> clip_menu_choice;
    std::optional<LoopMenuChoice> loop_menu_choice;
};

// Points written within this many beats of an existing point replace it.
inline constexpr float kLanePointReplaceBeats = 0.1f;

// The point a press at `pointer` writes on the lane row whose lane cell is
// `cell`: the beat under x (not before 0), and the height in the cell from
// its bottom (0) to its top (1).
AutomationPointWrite lane_point_at(std::size_t track, std::size_t lane, CanvasPoint pointer, float origin_x,
                                   float pixels_per_beat, const CanvasRect& cell);

// Replaces the lane's first point within kLanePointReplaceBeats of the beat,
// else appends one; then sorts the points by beat, keeping equal beats in
// their order.
void write_lane_point(AutomationLane& lane, float beat, float value);

}  // namespace velmora
