// Clip labels shortened to the header strip: kept when they fit, else cut
// with "..." on whole characters.

#include <gtest/gtest.h>

#include <string>

#include "app/arranger/clip_label.h"

namespace velmora {
namespace {

// Every character 5 points wide, however many bytes it takes.
float five_points_per_character(std::string_view text) {
    float width = 0.0f;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) width += 5.0f;
    }
    return width;
}

TEST(FitClipLabel, ShortensToTheSpaceLessTenPoints) {
    struct Case {
        std::string text;
        float width;
        std::string expected;
    };
    const Case cases[] = {
        {"Bassline", 50.0f, "Bassline"},      // 40 points in a space of 40: fits
        {"Bassline", 49.0f, "Bass..."},       // 7 characters fit, less three
        {"Bassline", 30.0f, "B..."},          // 4 fit: over three, so one stays
        {"Bassline", 25.0f, "Bas..."},        // 3 fit: three or fewer stay whole
        {"Bassline", 0.0f, "B..."},           // no width: the space is 4 points
        {"X", 0.0f, "X"},                     // one character is never cut
        {"", 0.0f, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_clip_label(c.text, c.width, five_points_per_character), c.expected)
            << c.text << " in " << c.width;
    }
}

TEST(FitClipLabel, CutsWholeCharactersNotBytes) {
    // "é" and "ü" take two bytes each; three characters fit in 15 points.
    EXPECT_EQ(fit_clip_label("\xc3\xa9\xc3\xbc\xc3\xa9\xc3\xbc\xc3\xa9", 25.0f, five_points_per_character),
              "\xc3\xa9\xc3\xbc\xc3\xa9...");
    // Five of six fit in 29 points; over three, so two stay.
    EXPECT_EQ(fit_clip_label("\xc3\xa9\xc3\xbc\xc3\xa9\xc3\xbc\xc3\xa9\xc3\xbc", 39.0f, five_points_per_character),
              "\xc3\xa9\xc3\xbc...");
}

}  // namespace
}  // namespace velmora
