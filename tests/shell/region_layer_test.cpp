// Layered pointer regions: a press goes to the topmost region of the last
// frame that senses it; clicks, drags and the positions regions report.

#include <gtest/gtest.h>

#include "app/shell/region_layer.h"

namespace velmora {
namespace {

const CanvasRect kCanvas{0, 0, 400, 300};
const CanvasRect kRow{0, 24, 400, 76};
const CanvasRect kClip{100, 24, 200, 76};

struct Frame {
    RegionResponse canvas, row, clip;
};

// One frame: the canvas (drag), a track row (click) and a clip above both
// (click and drag), registered in that order as the arranger does.
Frame run_frame(RegionLayer& layer, std::optional<CanvasPoint> pos, bool primary = false, bool secondary = false,
                bool double_click = false) {
    PointerInput input;
    input.position = pos;
    input.down[0] = primary;
    input.down[1] = secondary;
    input.double_clicked[0] = double_click;
    layer.begin_frame(input);
    Frame f;
    f.canvas = layer.add(region_id("canvas"), kCanvas, RegionSense::Drag);
    f.row = layer.add(region_id("arranger_track_row_", 0), kRow, RegionSense::Click);
    f.clip = layer.add(region_id("clip_", 7), kClip, RegionSense::ClickAndDrag);
    return f;
}

TEST(RegionLayer, APressOnAClipIsTheClipsClickAndDrag) {
    RegionLayer layer;
    run_frame(layer, CanvasPoint{150, 50});
    run_frame(layer, CanvasPoint{150, 50}, true);
    const Frame up = run_frame(layer, CanvasPoint{150, 50});
    EXPECT_TRUE(up.clip.clicked);
    EXPECT_FALSE(up.row.clicked);
    EXPECT_EQ(up.clip.pointer, (CanvasPoint{150, 50}));

    run_frame(layer, CanvasPoint{150, 50}, true);
    const Frame moved = run_frame(layer, CanvasPoint{170, 50}, true);
    EXPECT_TRUE(moved.clip.drag_started);
    EXPECT_TRUE(moved.clip.dragged);
    EXPECT_FALSE(moved.canvas.dragged);
    const Frame held = run_frame(layer, CanvasPoint{180, 50}, true);
    EXPECT_FALSE(held.clip.drag_started);
    EXPECT_TRUE(held.clip.dragged);
    const Frame released = run_frame(layer, CanvasPoint{185, 50});
    EXPECT_TRUE(released.clip.drag_stopped);
    EXPECT_FALSE(released.clip.clicked);  // a drag is not a click
    EXPECT_EQ(released.clip.pointer, (CanvasPoint{185, 50}));
    EXPECT_FALSE(run_frame(layer, CanvasPoint{185, 50}).clip.pointer);
}

TEST(RegionLayer, OnEmptyRowSpaceTheRowTakesTheClickAndTheCanvasTheDrag) {
    RegionLayer layer;
    run_frame(layer, CanvasPoint{300, 50});
    run_frame(layer, CanvasPoint{300, 50}, true);
    EXPECT_TRUE(run_frame(layer, CanvasPoint{300, 50}).row.clicked);

    run_frame(layer, CanvasPoint{300, 50}, true);
    const Frame moved = run_frame(layer, CanvasPoint{340, 60}, true);
    EXPECT_TRUE(moved.canvas.drag_started);
    EXPECT_EQ(moved.canvas.pointer, (CanvasPoint{340, 60}));
    EXPECT_EQ(layer.press_origin(), (CanvasPoint{300, 50}));
    const Frame released = run_frame(layer, CanvasPoint{340, 60});
    EXPECT_TRUE(released.canvas.drag_stopped);
    EXPECT_FALSE(released.row.clicked);
}

TEST(RegionLayer, ButtonsDoubleClicksHoverAndPressesOutside) {
    RegionLayer layer;
    run_frame(layer, CanvasPoint{150, 50});
    const Frame hovered = run_frame(layer, CanvasPoint{150, 50});
    EXPECT_TRUE(hovered.clip.hovered);
    EXPECT_FALSE(hovered.row.hovered);  // the clip lies above it

    run_frame(layer, CanvasPoint{150, 50}, false, true);
    const Frame secondary = run_frame(layer, CanvasPoint{150, 50});
    EXPECT_TRUE(secondary.clip.secondary_clicked);
    EXPECT_FALSE(secondary.clip.clicked);

    EXPECT_TRUE(run_frame(layer, CanvasPoint{150, 50}, true, false, true).clip.double_clicked);
    run_frame(layer, CanvasPoint{150, 50});

    // A press that began outside every region belongs to none, even when the
    // pointer then moves over one.
    run_frame(layer, CanvasPoint{450, 50}, true);
    const Frame outside = run_frame(layer, CanvasPoint{150, 50}, true);
    EXPECT_FALSE(outside.clip.dragged);
    EXPECT_FALSE(outside.canvas.dragged);
    EXPECT_FALSE(run_frame(layer, CanvasPoint{150, 50}).clip.clicked);

    // No pointer (a popup covers the view): nothing starts.
    run_frame(layer, std::nullopt, true);
    EXPECT_FALSE(run_frame(layer, CanvasPoint{150, 50}).clip.clicked);
}

}  // namespace
}  // namespace velmora
