// The colours every view shares: the track palette, its repetition and the
// brightness scale.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/track_colors.h"
#include "support/sandboxed_app.h"
#include "app/shell/theme_commands.h"

namespace velmora {
namespace {

// Pins the colour arithmetic as exact bytes: the palette lookup, the brightness scale and the
// packed form handed to the toolkit. A track's colour depends on its index modulo 7, so track 7
// matches track 0 and track 13 matches track 6, and even the largest index must resolve. The
// application's own lookup has to agree with the plain function.
TEST(TrackColors, RepeatEverySevenTracks) {
    struct Case {
        std::size_t track;
        Rgba8 color;
    };
    const Case cases[] = {
        {0, opaque(237, 74, 55)},  {1, opaque(247, 148, 30)}, {2, opaque(247, 216, 70)}, {3, opaque(69, 200, 112)},
        {4, opaque(59, 170, 235)}, {5, opaque(74, 100, 216)}, {6, opaque(154, 83, 214)}, {7, opaque(237, 74, 55)},
        {13, opaque(154, 83, 214)}, {std::numeric_limits<std::size_t>::max(), track_color(std::numeric_limits<std::size_t>::max() % 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        EXPECT_EQ(track_color(c.track), c.color);
    }
    EXPECT_EQ(logo_palette(0), opaque(255, 48, 48));
    EXPECT_EQ(logo_palette(13), opaque(176, 96, 255));
}

TEST(TrackColors, TheApplicationGivesTheSameColours) {
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    const DawApp app;
    // Fifteen tracks cover two full turns of the palette and the start of a third.
    for (std::size_t track = 0; track < 15; ++track) EXPECT_EQ(track_color_for(app, track), track_color(track));
}

TEST(TrackColors, ScaleClampsTruncatesAndIsOpaque) {
    struct Case {
        Rgba8 color;
        float factor;
        Rgba8 expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Products are cut off, not rounded: 237 * 0.7 is 165.9 and gives 165. Results above 255 stop
    // there (200 * 1.5 = 300), while negative and NaN factors give black. Alpha becomes 255 even
    // at factor 1, as the input with alpha 70 shows.
    const Case cases[] = {
        {opaque(200, 100, 50), 1.5f, opaque(255, 150, 75)},
        {opaque(237, 74, 55), 0.7f, opaque(165, 51, 38)},
        {opaque(237, 74, 55), 0.35f, opaque(82, 25, 19)},
        {opaque(69, 200, 112), 1.0f, opaque(69, 200, 112)},
        {Rgba8{100, 50, 20, 70}, 1.0f, opaque(100, 50, 20)},
        {opaque(10, 20, 30), -2.0f, opaque(0, 0, 0)},
        {opaque(10, 20, 30), nan, opaque(0, 0, 0)},
        {opaque(1, 2, 3), std::numeric_limits<float>::infinity(), opaque(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(scale_color_rgb(c.color, c.factor), c.expected);
    }
}

TEST(TrackColors, PackedColourHasRedInTheLowestByte) {
    EXPECT_EQ(to_im_color(Rgba8{0x11, 0x22, 0x33, 0x44}), 0x44332211u);
}

}  // namespace
}  // namespace velmora
