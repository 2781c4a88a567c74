// The lane strip painted in a headless frame: the bars and CC points land
// where the records put them, in their colours; a strip of 4 px or less is
// not painted.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>

#include "app/piano_roll/lane_bars.h"
#include "app/piano_roll/piano_lanes_view.h"
#include "piano_roll/painted_frame.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::track_of;
using testing::vertices_of;

class LanePainting : public testing::PianoRollPainting {
protected:
    const ImDrawList& painted(const PianoRollFrame& frame) {
        return painted_by([&](ImDrawList& painter) { paint_piano_lanes(app, painter, frame); });
    }
};

TEST_F(LanePainting, VelocityBarsStandWhereTheirRecordsSay) {
    PianoRollNote loud = note(1, 2, 60);
    loud.velocity = 127;
    show({track_of({midi(1, 0, 16, {loud})})}, 1);
    const PianoRollFrame frame = this->frame(std::nullopt);
    const LaneBar bar = lane_bar(loud, PianoLaneMode::Velocity, frame.grid, frame.layout.lanes).value();

    const ImDrawList& list = painted(frame);
    EXPECT_EQ(vertices_of(list, to_im_color(bar.color)), 4);
    EXPECT_TRUE(testing::vertex_at(list, to_im_color(bar.color), bar.rect.x0, bar.rect.y0));
    EXPECT_EQ(vertices_of(list, IM_COL32(8, 9, 11, 255)), 4);  // the background
}

TEST_F(LanePainting, TheCcLaneShowsTheClipTracksPointsAsALine) {
    Track track = track_of({midi(1, 0, 16, {note(0, 1)})});
    track.midi_cc_lanes = {MidiCcLane{7, {{0.0f, 1.0f}}}, MidiCcLane{1, {{4.0f, 0.5f}, {1.0f, 0.25f}}}};
    show({track}, 1);
    app.piano_roll.piano_lane_mode = PianoLaneMode::MidiCc;
    const ImDrawList& list = painted(frame(std::nullopt));
    EXPECT_GT(vertices_of(list, IM_COL32(150, 180, 230, 255)), 0);  // the segment between the points
    // Circles round controller 1's points at beats 1 and 4, none round
    // controller 7's.
    const CanvasPoint centres[] = {in_lane(1.0f, 0.25f), in_lane(4.0f, 0.5f)};
    int near[2] = {0, 0};
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.col != IM_COL32(180, 200, 240, 255)) continue;
        bool placed = false;
        for (int i = 0; i < 2; ++i) {
            if (std::abs(v.pos.x - centres[i].x) <= 4.0f && std::abs(v.pos.y - centres[i].y) <= 4.0f) {
                ++near[i];
                placed = true;
            }
        }
        EXPECT_TRUE(placed) << v.pos.x << "," << v.pos.y;
    }
    EXPECT_GT(near[0], 0);
    EXPECT_EQ(near[0], near[1]);
}

TEST_F(LanePainting, AStripOfFourPixelsOrLessIsNotPainted) {
    show({track_of({midi(1, 0, 16, {note(0, 1)})})}, 1);
    PianoRollFrame frame = this->frame(std::nullopt);
    frame.layout.lanes.y1 = frame.layout.lanes.y0 + 4.0f;
    EXPECT_EQ(painted(frame).VtxBuffer.Size, 0);
}

}  // namespace
}  // namespace velmora
