// Moving around the roll: middle drag, Ctrl zoom about the pointer, wheel
// scrolling, the one-shot focus beat and the zoom handle.

#include <gtest/gtest.h>

#include "app/piano_roll/piano_roll_navigation.h"

namespace velmora {
namespace {

// Feeds hand-made input to the navigation functions and reads the result from PianoRollState,
// which holds the zooms, the scrolls, the pending focus beat and the handle drag between calls. A
// larger horizontal scroll moves the content right. Zooming about a point p pixels into the grid
// turns scroll s into p + (s - p) × ratio, which keeps the beat at p in place.
const CanvasRect kGrid{56.0f, 20.0f, 1056.0f, 500.0f};

// The numbers after `hovered` are the state expected after the gesture, and `moving` is the
// expected return value.
struct NavigationCase {
    const char* name;
    PianoRollInput input;
    bool hovered;
    float zoom_x;
    float scroll_x;
    float scroll_y;
    bool moving;
};

PianoRollInput wheel(float dx, float dy) {
    PianoRollInput in;
    in.pointer = CanvasPoint{156.0f, 200.0f};  // 100 px right of the grid's left edge
    in.wheel_x = dx;
    in.wheel_y = dy;
    return in;
}

// Works on a copy, so each table row can adjust a fresh wheel input in place. The plain function
// pointer means the lambdas cannot capture.
PianoRollInput with(PianoRollInput in, void (*change)(PianoRollInput&)) {
    change(in);
    return in;
}

// With Shift the horizontal delta is used when there is one, so (10, 20) moves 10 sideways; the
// vertical delta stands in when it is 0, so (0, 20) moves 20.
TEST(PianoRollNavigation, FirstMatchingGestureMovesOrZoomsTheView) {
    // Every case starts from zoom 2 and scroll (40, 30).
    const NavigationCase cases[] = {
        {"not hovered: nothing", wheel(10, 20), false, 2.0f, 40.0f, 30.0f, false},
        {"plain wheel scrolls both ways", wheel(10, 20), true, 2.0f, 50.0f, 50.0f, false},
        {"middle drag wins over Ctrl",
         with(wheel(10, 20),
              [](PianoRollInput& in) {
                  // The pointer's delta is added to the scroll, 40 + 5 and 30 - 3, and both the
                  // wheel and the zoom are left out.
                  in.middle_down = true;
                  in.ctrl = true;
                  in.pointer_delta = {5.0f, -3.0f};
              }),
         true, 2.0f, 45.0f, 27.0f, true},
        {"Shift scrolls sideways by the horizontal delta",
         with(wheel(10, 20), [](PianoRollInput& in) { in.shift = true; }), true, 2.0f, 50.0f, 30.0f, false},
        {"Shift turns a vertical wheel sideways", with(wheel(0, 20), [](PianoRollInput& in) { in.shift = true; }),
         true, 2.0f, 60.0f, 30.0f, false},
        // Pinch 1.5 about x = 100: scroll 100 + (40 - 100) × 1.5.
        {"pinch zooms about the pointer",
         with(wheel(0, 0),
              [](PianoRollInput& in) {
                  in.ctrl = true;
                  in.zoom_factor = 1.5f;
              }),
         true, 3.0f, 10.0f, 30.0f, false},
        {"pinch zoom is clamped",
         with(wheel(0, 0),
              [](PianoRollInput& in) {
                  // The scroll must follow the zoom actually reached, not the factor asked for: 2
                  // to 6 is a ratio of 3, so 100 + (40 - 100) × 3 = -80. Zooming out to 0.4
                  // likewise uses 0.2 and gives 88.
                  in.ctrl = true;
                  in.zoom_factor = 100.0f;
              }),
         true, 6.0f, -80.0f, 30.0f, false},
        // Factor exactly 1: the wheel adds (0 + 500) × 0.001 = 0.5; ratio 1.25.
        {"Ctrl wheel without pinch adds to the zoom", with(wheel(0, 500), [](PianoRollInput& in) { in.ctrl = true; }),
         true, 2.5f, 25.0f, 30.0f, false},
        {"no pointer zooms about the grid's left edge",
         with(wheel(0, 500),
              [](PianoRollInput& in) {
                  // Without a pointer p is 0, so the scroll is just scaled: 40 × 1.25 = 50.
                  in.ctrl = true;
                  in.pointer.reset();
              }),
         true, 2.5f, 50.0f, 30.0f, false},
        {"zooming out stops at 0.4", with(wheel(0, -1e6f), [](PianoRollInput& in) { in.ctrl = true; }), true, 0.4f,
         88.0f, 30.0f, false},
    };
    for (const NavigationCase& c : cases) {
        PianoRollState state;
        state.piano_zoom_x = 2.0f;
        state.piano_scroll_x = 40.0f;
        state.piano_scroll_y = 30.0f;
        const bool moving = navigate_piano_roll(state, c.input, kGrid, c.hovered);
        EXPECT_FLOAT_EQ(state.piano_zoom_x, c.zoom_x) << c.name;
        EXPECT_FLOAT_EQ(state.piano_scroll_x, c.scroll_x) << c.name;
        EXPECT_FLOAT_EQ(state.piano_scroll_y, c.scroll_y) << c.name;
        // None of these gestures touches the vertical zoom.
        EXPECT_FLOAT_EQ(state.piano_zoom_y, 1.0f) << c.name;
        EXPECT_EQ(moving, c.moving) << c.name;
    }
}

TEST(PianoRollNavigation, CtrlWheelKeepsTheBeatUnderThePointer) {
    // The steps lead from zoom 1 to 1.065, 0.935 and 4, all inside the limits of 0.4 and 6.
    for (const float notch : {65.0f, -65.0f, 3000.0f}) {
        PianoRollState state;
        state.piano_scroll_x = -333.0f;
        PianoRollInput in = wheel(0.0f, notch);
        in.ctrl = true;
        in.pointer = CanvasPoint{700.0f, 100.0f};
        const float before = piano_grid_for(state, kGrid, 8.0f).beat_at(700.0f);
        navigate_piano_roll(state, in, kGrid, true);
        // Had the zoom not changed, the beat would stay put trivially and the next check would
        // prove nothing.
        EXPECT_NE(state.piano_zoom_x, 1.0f) << notch;
        EXPECT_NEAR(piano_grid_for(state, kGrid, 8.0f).beat_at(700.0f), before, 1e-4f) << notch;
    }
}

TEST(PianoRollNavigation, FocusBeatCentresItOnce) {
    PianoRollState state;
    state.piano_zoom_x = 2.0f;
    state.piano_focus_beat = 4.0f;
    apply_piano_focus_beat(state, kGrid);
    // 1000 px wide, 48 px per beat: 500 - 4 × 48.
    EXPECT_FLOAT_EQ(state.piano_scroll_x, 308.0f);
    // Applying the beat uses it up; if it stayed set, the next call would undo the user's own
    // scrolling.
    EXPECT_FALSE(state.piano_focus_beat);
    state.piano_scroll_x = 5.0f;
    apply_piano_focus_beat(state, kGrid);
    EXPECT_FLOAT_EQ(state.piano_scroll_x, 5.0f);
}

TEST(PianoRollNavigation, ZoomHandleDragScalesBothZoomsFromTheDragStart) {
    PianoRollState state;
    state.piano_zoom_y = 2.0f;
    RegionInput handle;
    handle.drag_started = true;
    handle.dragged = true;
    // The press began at (100, 100); the drag was noticed 10 px further.
    drag_zoom_handle(state, handle, CanvasPoint{110.0f, 100.0f}, CanvasPoint{100.0f, 100.0f});
    // Measured from the press point and not from where the drag was noticed: 1 + 0.005 × 10.
    EXPECT_FLOAT_EQ(state.piano_zoom_x, 1.05f);
    EXPECT_FLOAT_EQ(state.piano_zoom_y, 2.0f);

    handle.drag_started = false;
    handle.interaction = CanvasPoint{200.0f, 50.0f};
    // With no pointer given, the position comes from the handle's interaction point. The zooms are
    // scaled from their values at the drag's start, 1 and 2, so the earlier 1.05 does not
    // compound.
    drag_zoom_handle(state, handle, std::nullopt, CanvasPoint{100.0f, 100.0f});
    EXPECT_FLOAT_EQ(state.piano_zoom_x, 1.5f);   // 1 × (1 + 0.005 × 100)
    EXPECT_FLOAT_EQ(state.piano_zoom_y, 1.5f);   // 2 × (1 - 0.005 × 50)

    // Far beyond either end: the factor stops at 0.05, the zooms at their limits.
    handle.interaction = CanvasPoint{-5000.0f, 5000.0f};
    // Horizontally 1 - 0.005 × 5100 is negative, so the factor becomes 0.05 and the zoom is then
    // raised to 0.4. Vertically 2 × (1 + 0.005 × 4900) = 51 is cut to 4.
    drag_zoom_handle(state, handle, std::nullopt, CanvasPoint{100.0f, 100.0f});
    EXPECT_FLOAT_EQ(state.piano_zoom_x, 0.4f);
    EXPECT_FLOAT_EQ(state.piano_zoom_y, 4.0f);

    handle.dragged = false;
    handle.drag_stopped = true;
    // The end of the drag must clear its record even when neither position is known.
    drag_zoom_handle(state, handle, std::nullopt, std::nullopt);
    EXPECT_FALSE(state.zoom_handle_drag);
}

}  // namespace
}  // namespace velmora
