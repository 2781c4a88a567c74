/*
 * Works out new loop points from the old ones and a beat, holding no state, so the caller stores
 * the returned value.
 */
#include "app/arranger/loop_points.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

LoopPoints move_nearer_point(LoopPoints points, float beat) {
    const float at = std::max(beat, 0.0f);
    if (points.start && points.end) {
        const float start = *points.start;
        const float end = *points.end;
        // With points at 4 and 8, beat 6 is a tie and moves the start.
        if (std::fabs(at - end) >= std::fabs(at - start)) {
            // With points at 4 and 4.25, beat 4.1 leaves the start at 4, a quarter beat before the
            // end.
            points.start = std::max(std::min(at, end - kShortestMovedLoop), 0.0f);
        } else {
            points.end = std::max(at, start + kShortestMovedLoop);
        }
    } else if (points.start) {
        points.start = at;
    } else if (points.end) {
        // A lone end stays at 0.25 or later, leaving room for a start at beat 0.
        points.end = std::max(at, kShortestMovedLoop);
    } else {
        points.start = at;
        points.end = at + kNewLoopBeats;
    }
    return points;
}

}  // namespace

LoopPoints apply_loop_menu_item(LoopMenuItem item, LoopPoints points, float beat) {
    switch (item) {
        case LoopMenuItem::SetStart:
            points.start = beat;
            if (points.end && beat > *points.end) points.end = beat;
            return points;
        case LoopMenuItem::SetEnd:
            // With the start at 8, choosing beat 4 gives a loop from 4 to 8.
            if (points.start && *points.start > beat) {
                points.end = points.start;
                points.start = beat;
            } else {
                points.end = beat;
            }
            return points;
        case LoopMenuItem::MovePointHere: return move_nearer_point(points, beat);
        case LoopMenuItem::Clear: return {};
    }
    return points;
}

}  // namespace velmora
