#pragma once
// The loop menu's choices on the two loop points, as a plain function of the
// points and the beat under the pointer.

#include <cstdint>
#include <optional>

namespace velmora {

struct LoopPoints {
    std::optional<float> start;
    std::optional<float> end;
    bool operator==(const LoopPoints&) const = default;
};

enum class LoopMenuItem : std::uint8_t { SetStart, SetEnd, MovePointHere, Clear };

// The shortest loop "Move Loop Point Here" leaves between the points.
inline constexpr float kShortestMovedLoop = 0.25f;
// A loop made from nothing by "Move Loop Point Here" lasts one bar.
inline constexpr float kNewLoopBeats = 4.0f;

// The points after choosing the item with the pointer at `beat`:
// - SetStart: start = beat, pulling a present end up to it;
// - SetEnd: end = beat; a present start past it swaps with it;
// - MovePointHere: moves the nearer point (a tie moves the start), keeping
//   a quarter beat between them; with one point it moves that one, with none
//   a bar-long loop starts here;
// - Clear: no points.
LoopPoints apply_loop_menu_item(LoopMenuItem item, LoopPoints points, float beat);

}  // namespace velmora
