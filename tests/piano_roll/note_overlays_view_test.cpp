// The note editing's marks painted in a headless frame: the scale box and
// its handle only while Alt is held, the selection box only while dragged.

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/piano_roll/note_overlays_view.h"
#include "piano_roll/painted_frame.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::track_of;
using testing::vertices_of;

// Drives paint_note_edit_overlays with hand-built frames over a clip whose two notes are both
// selected, then tells the marks apart by counting vertices of each mark's colour. The colours
// here must equal the painter's own, since a mark painted in another colour counts as absent. Each
// paint refills the same background draw list, so a list has to be read before the next one is
// painted.
constexpr ImU32 kScaleBoxOutline = IM_COL32(235, 240, 245, 255);
constexpr ImU32 kHandleFill = IM_COL32(210, 230, 255, 255);
constexpr ImU32 kBoxFill = IM_COL32(80, 120, 200, 40);

class OverlayPainting : public testing::PianoRollPainting {
protected:
    void SetUp() override {
        show({track_of({midi(1, 0, 16, {note(0, 1, 60), note(2, 1, 62)})})}, 1);
        app.piano_roll.selected_notes = {0, 1};
    }
    const ImDrawList& painted(const PianoRollFrame& frame) {
        return painted_by([&](ImDrawList& painter) { paint_note_edit_overlays(app, painter, frame); });
    }
};

TEST_F(OverlayPainting, TheScaleBoxShowsWhileAltIsHeld) {
    const ImDrawList& with_alt = painted(frame(at(1, 60), {.alt = true}));
    EXPECT_GT(vertices_of(with_alt, kScaleBoxOutline), 0);
    EXPECT_GT(vertices_of(with_alt, kHandleFill), 0);

    // Building the frame with Alt held gives it a scale box. Clearing the flag afterwards shows
    // that the painter obeys the input and not merely the box's presence.
    PianoRollFrame released = frame(at(1, 60), {.alt = true});
    released.input.alt = false;
    EXPECT_EQ(painted(released).VtxBuffer.Size, 0);
}

TEST_F(OverlayPainting, TheSelectionBoxShowsWhileDragged) {
    app.piano_roll.box_select_start = CanvasPoint{60.0f, 200.0f};
    PianoRollFrame frame = this->frame(CanvasPoint{120.0f, 245.0f});
    frame.input.roll.dragged = true;
    const ImDrawList& list = painted(frame);
    EXPECT_EQ(vertices_of(list, kBoxFill), 4);
    EXPECT_TRUE(testing::vertex_at(list, kBoxFill, 120.0f, 245.0f));

    // The box's start point stays set, so the drag flag alone decides here.
    frame.input.roll.dragged = false;
    EXPECT_EQ(vertices_of(painted(frame), kBoxFill), 0);
}

}  // namespace
}  // namespace velmora
