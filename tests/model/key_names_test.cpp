/*
 * Checks how a musical key, given as a pitch class and a minor flag, is turned into a Camelot
 * code, a traditional name or both joined by a slash. One table of 24 keys serves as the reference
 * for the two direct functions and for the three format texts. The remaining tests cover a missing
 * key, unknown format texts, pitch classes above 11 and the format taken from the settings.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/model/key_names.h"

namespace velmora {
namespace {

// Pitch classes count semitones up from C as 0, so 9 with minor set is "8A" and "Am".
struct KeyRow {
    std::uint8_t pitch_class;
    bool minor;
    const char* camelot;
    const char* traditional;
};

// Every key on the wheel: a major key and its relative minor share a number.
constexpr std::array<KeyRow, 24> kAllKeys{{
    {0, false, "8B", "C"},    {1, false, "3B", "C#"},   {2, false, "10B", "D"},   {3, false, "5B", "D#"},
    {4, false, "12B", "E"},   {5, false, "7B", "F"},    {6, false, "2B", "F#"},   {7, false, "9B", "G"},
    {8, false, "4B", "G#"},   {9, false, "11B", "A"},   {10, false, "6B", "A#"},  {11, false, "1B", "B"},
    {0, true, "5A", "Cm"},    {1, true, "12A", "C#m"},  {2, true, "7A", "Dm"},    {3, true, "2A", "D#m"},
    {4, true, "9A", "Em"},    {5, true, "4A", "Fm"},    {6, true, "11A", "F#m"},  {7, true, "6A", "Gm"},
    {8, true, "1A", "G#m"},   {9, true, "8A", "Am"},    {10, true, "3A", "A#m"},  {11, true, "10A", "Bm"},
}};

TEST(KeyNames, EveryKeyInEveryFormat) {
    for (const KeyRow& row : kAllKeys) {
        // Names the row in failure messages, since the same five checks run for each key.
        SCOPED_TRACE(row.traditional);
        EXPECT_EQ(camelot_key_code(row.pitch_class, row.minor), row.camelot);
        EXPECT_EQ(traditional_key_name(row.pitch_class, row.minor), row.traditional);
        EXPECT_EQ(format_key_name("camelot", row.pitch_class, row.minor), row.camelot);
        EXPECT_EQ(format_key_name("traditional", row.pitch_class, row.minor), row.traditional);
        EXPECT_EQ(format_key_name("both", row.pitch_class, row.minor),
                  std::string(row.camelot) + " / " + row.traditional);
    }
}

// The missing key is decided before the format, so even the empty format text gives "Unknown" and
// not a Camelot code.
TEST(KeyNames, AMissingKeyIsUnknownInEveryFormat) {
    for (const char* format : {"camelot", "traditional", "both", ""}) {
        EXPECT_EQ(format_key_name(format, std::nullopt, false), "Unknown") << format;
        EXPECT_EQ(format_key_name(format, std::nullopt, true), "Unknown") << format;
    }
}

TEST(KeyNames, AnyOtherFormatTextWritesCamelotCodes) {
    // The format is compared exactly: a capital letter is another text.
    for (const char* format : {"Traditional", "BOTH", "", "camelot ", "notes"}) {
        // The quotes in the message make the empty text and the trailing space visible.
        EXPECT_EQ(format_key_name(format, 9, true), "8A") << '"' << format << '"';
    }
}

// 14 − 12 = 2, so the result is D, the same as for pitch class 2.
TEST(KeyNames, PitchClassesFromTwelveUpWrapAround) {
    EXPECT_EQ(format_key_name("traditional", 14, false), "D");
    EXPECT_EQ(format_key_name("camelot", 14, false), "10B");
    EXPECT_EQ(format_key_name("both", 255, true), "2A / D#m");  // 255 = 21 × 12 + 3
}

TEST(KeyNames, ClipKeysFollowTheSettings) {
    SettingsState settings;
    // One settings object is changed between the calls, so the format has to be read anew each
    // time.
    EXPECT_EQ(format_clip_key(settings, 1, false), "3B");  // the default format is Camelot
    settings.key_display_format = "traditional";
    EXPECT_EQ(format_clip_key(settings, 1, false), "C#");
    settings.key_display_format = "both";
    EXPECT_EQ(format_clip_key(settings, 1, false), "3B / C#");
}

}  // namespace
}  // namespace velmora
