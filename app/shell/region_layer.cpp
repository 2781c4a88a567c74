/*
 * Follows one pointer press at a time from button down to release and tells each region what
 * happened to it. A frame needs one begin_frame, which advances the press from the new input, and
 * then one add per region in painting order, which turns that shared state into a response and
 * records the region for the next frame. Owners are fixed when the press starts and matched by id,
 * so a region must keep its id between frames, and its drag goes on when the pointer leaves it.
 */
#include "app/shell/region_layer.h"

#include <cmath>
#include <string>

namespace velmora {

RegionId region_id(std::string_view text) {
    // FNV-1a: cheap and stable across runs.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

RegionId region_id(std::string_view prefix, std::uint64_t number) {
    std::string text(prefix);
    text += std::to_string(number);
    return region_id(text);
}

namespace {
// The enum values are bit masks: ClickAndDrag (3) matches a wish for Drag (3 & 2 = 2), while Click
// does not (1 & 2 = 0).
bool senses(RegionSense have, RegionSense wanted) {
    return (static_cast<std::uint8_t>(have) & static_cast<std::uint8_t>(wanted)) != 0;
}
}  // namespace

std::optional<RegionId> RegionLayer::topmost_at(CanvasPoint p, RegionSense wanted) const {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
        if (it->rect.contains(p) && senses(it->sense, wanted)) return it->id;
    }
    return std::nullopt;
}

void RegionLayer::begin_frame(const PointerInput& input) {
    previous_.swap(current_);
    current_.clear();
    // The press that ended in the last frame is over.
    if (released_) {
        // The owners outlive the release frame because add still needs them there to report the
        // click or the end of the drag.
        press_.reset();
        click_owner_.reset();
        drag_owner_.reset();
        dragging_ = false;
    }
    released_ = false;
    drag_ended_ = false;
    pressed_now_ = false;
    drag_began_now_ = false;
    input_ = input;

    if (press_) {
        const auto button = static_cast<std::size_t>(press_->button);
        // Release is tested before movement, so a button let go in the same frame as a long jump
        // ends as a click, not as a new drag.
        if (!input.down[button]) {
            released_ = true;
            drag_ended_ = dragging_;
        } else if (!dragging_ && input.position) {
            const float dx = input.position->x - press_->origin.x;
            const float dy = input.position->y - press_->origin.y;
            // With a threshold of 6, a move of (3, 4) measures 5 and stays a press, while (6, 3)
            // measures about 6.7 and starts the drag. Moving back does not undo it.
            if (std::hypot(dx, dy) > input.drag_threshold) {
                dragging_ = true;
                drag_began_now_ = true;
            }
        }
    } else if (input.position) {
        for (std::size_t b = 0; b < kPointerButtons; ++b) {
            if (input.down[b] && !was_down_[b]) {
                press_ = Press{static_cast<PointerButton>(b), *input.position, input.double_clicked[b]};
                click_owner_ = topmost_at(*input.position, RegionSense::Click);
                drag_owner_ = topmost_at(*input.position, RegionSense::Drag);
                pressed_now_ = true;
                break;
            }
        }
    }
    // Updated even without a position, so a button pressed outside and held while the pointer
    // enters is not taken for a new press.
    was_down_ = input.down;

    hovered_.reset();
    if (input.position) {
        for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
            if (it->rect.contains(*input.position)) {
                hovered_ = it->id;
                break;
            }
        }
    }
}

RegionResponse RegionLayer::add(RegionId id, const CanvasRect& rect, RegionSense sense) {
    current_.push_back({id, rect, sense});
    RegionResponse out;
    const std::optional<CanvasPoint>& pos = input_.position;
    // A region new this frame has no history: it is hovered when the
    // pointer is over it and nothing known lies above.
    out.hovered = pos && rect.contains(*pos) && (!hovered_ || *hovered_ == id);
    if (!press_) return out;

    const bool owns_click = click_owner_ == id;
    const bool owns_drag = drag_owner_ == id;
    if (!owns_click && !owns_drag) return out;
    const PointerButton button = press_->button;

    // Reported in the frame the button goes down, unlike clicks, which wait for the release.
    if (owns_click && pressed_now_ && press_->double_click && button == PointerButton::Primary) out.double_clicked = true;
    if (owns_drag && dragging_) {
        // In the release frame dragged is already false and drag_stopped is true, so the two never
        // overlap.
        out.dragged = !released_;
        out.drag_started = drag_began_now_;
        out.drag_stopped = drag_ended_;
    }
    // Movement sets dragging_ even when no region owns the drag, so a press that passed the
    // threshold gives no click either way.
    if (owns_click && released_ && !dragging_) {
        out.clicked = button == PointerButton::Primary;
        out.secondary_clicked = button == PointerButton::Secondary;
        out.middle_clicked = button == PointerButton::Middle;
    }
    if (!released_ || out.clicked || out.secondary_clicked || out.middle_clicked || out.drag_stopped) out.pointer = pos;
    return out;
}

}  // namespace velmora
