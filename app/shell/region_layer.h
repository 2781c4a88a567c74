#pragma once
// Layered pointer regions for views that paint their own shapes (the
// arranger's canvas, rows, clips and headers). A region registered later lies
// above the ones registered before it. A press goes to the topmost region
// under the pointer that senses clicks and, separately, to the topmost one
// that senses drags, judged against the previous frame's list, since this
// frame's regions are only known once it is drawn. No toolkit calls: the view
// feeds the pointer in, so the rules can be tested alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/arranger/arranger_frame.h"

namespace velmora {

using RegionId = std::uint64_t;

// Stable id of a region's text ("clip_12", "arranger_timeline").
RegionId region_id(std::string_view text);
// The same as region_id of the prefix followed by the number.
RegionId region_id(std::string_view prefix, std::uint64_t number);

enum class RegionSense : std::uint8_t { Click = 1, Drag = 2, ClickAndDrag = 3 };

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2 };
inline constexpr std::size_t kPointerButtons = 3;

// The pointer as the toolkit saw it this frame.
struct PointerInput {
    // Absent when the pointer is outside the view or another window covers it.
    std::optional<CanvasPoint> position;
    std::array<bool, kPointerButtons> down{};
    std::array<bool, kPointerButtons> double_clicked{};
    // How far a held button must move before the press becomes a drag.
    float drag_threshold = 6.0f;
};

struct RegionResponse {
    bool hovered = false;
    // Released without having become a drag, per button.
    bool clicked = false;
    bool secondary_clicked = false;
    bool middle_clicked = false;
    bool double_clicked = false;
    bool drag_started = false;
    // A drag owned by this region runs (its start frame included).
    bool dragged = false;
    bool drag_stopped = false;
    // Reported only while a button is held on the region and in the frame it
    // is clicked or its drag ends.
    std::optional<CanvasPoint> pointer;
};

class RegionLayer {
public:
    // Starts a frame: this frame's input, last frame's regions for the
    // decisions.
    void begin_frame(const PointerInput& input);
    RegionResponse add(RegionId id, const CanvasRect& rect, RegionSense sense);
    // The drag running now, by the id of the region that owns it.
    std::optional<RegionId> drag_owner() const { return dragging_ ? drag_owner_ : std::nullopt; }
    // Where the running press began.
    std::optional<CanvasPoint> press_origin() const { return press_ ? std::optional(press_->origin) : std::nullopt; }

private:
    struct Entry {
        RegionId id = 0;
        CanvasRect rect;
        RegionSense sense = RegionSense::Click;
    };
    struct Press {
        PointerButton button = PointerButton::Primary;
        CanvasPoint origin;
        bool double_click = false;
    };

    std::optional<RegionId> topmost_at(CanvasPoint p, RegionSense wanted) const;

    PointerInput input_;
    std::array<bool, kPointerButtons> was_down_{};
    std::vector<Entry> previous_;
    std::vector<Entry> current_;
    std::optional<Press> press_;
    std::optional<RegionId> click_owner_;
    std::optional<RegionId> drag_owner_;
    bool dragging_ = false;
    // Set for the one frame in which the press ended.
    bool released_ = false;
    bool drag_ended_ = false;
    bool pressed_now_ = false;
    bool drag_began_now_ = false;
    std::optional<RegionId> hovered_;
};

}  // namespace velmora
