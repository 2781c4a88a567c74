/*
 * Runs table-driven checks on path and text helpers: each row holds an input and the answer
 * wanted, and one loop feeds the rows to the helper. The first two tests treat paths as plain
 * strings, so no row needs a folder on disk. The last test ties two UTF-8 functions together, one
 * that repairs a text and one that only judges it, by requiring them to agree on every row.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/model/utf8.h"
#include "app/model/path_texts.h"

namespace velmora {
namespace {

// The prefix counts only at the very start, and whatever follows it is returned byte for byte,
// even when nothing follows. Server and device paths also begin with two backslashes but lack the
// question mark, so they stay whole.
TEST(StripVerbatimPrefix, RemovesOnlyALeadingPrefix) {
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {R"(\\?\C:\Music\Song)", R"(C:\Music\Song)"},
        {R"(\\?\/home/ana/Songs/A)", "/home/ana/Songs/A"},
        {R"(\\?\)", ""},
        {R"(\\server\share\x)", R"(\\server\share\x)"},
        {R"(\\.\pipe\x)", R"(\\.\pipe\x)"},
        {R"(/songs/\\?\a)", R"(/songs/\\?\a)"},
        {"/home/ana/Songs/A/", "/home/ana/Songs/A/"},
        {"", ""},
        // A Linux name need not be UTF-8; its bytes must survive or it names
        // another folder.
        {"/songs/caf\xE9", "/songs/caf\xE9"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_verbatim_prefix(c.path), c.expected) << c.path;
}

// Normalising drops "." parts, doubled and trailing separators, and resolves "..", so
// "/songs/x/../a" equals "/songs/a". The root is not the same as an empty path, although both lack
// a name.
TEST(SamePath, ComparesLexicallyNormalisedPathsWithoutFoldingCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"(\\?\/music/song)", "/music/song", true},
        {"a/./b/", "a/b", true},
        {"/songs/a/", "/songs/a", true},
        {"/songs//a", "/songs/a", true},
        {"/songs/x/../a", "/songs/a", true},
        {"/", "/", true},
        {"/Music/Song", "/music/song", false},
        {"/Música", "/MÚSICA", false},
        {"songs/a", "/songs/a", false},
        {"/songs/a", "/songs/ab", false},
        {"/", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
        // The swapped call catches a comparison that cleans only one of its arguments.
        EXPECT_EQ(same_path(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

// A cut-off sequence that began validly gives one U+FFFD for all its bytes: F0 9F 8E becomes one.
// Where the second byte already cannot follow the first, each byte counts alone, so ED A0 80
// becomes three.
TEST(Utf8Text, IllFormedSequencesBecomeOneReplacementEach) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"/songs/Música/日本/🎵", "/songs/Música/日本/🎵"},
        {"caf\xE9", "caf" + fffd},
        {"a\xC3", "a" + fffd},                        // cut short at the end
        {"\xE2\x82x", fffd + "x"},                     // a valid beginning counts once
        {"\xF0\x9F\x8E", fffd},                        // three of four bytes
        {"\xC0\xAF", fffd + fffd},                     // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},          // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80x\xFF", fffd + "x" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_utf8_text(c.text), c.expected) << c.text;
        // A text is valid exactly when the repair leaves it unchanged, so the expected column
        // serves both functions.
        EXPECT_EQ(is_valid_utf8(c.text), c.text == c.expected) << c.text;
        EXPECT_TRUE(is_valid_utf8(valid_utf8_text(c.text))) << c.text;
    }
}

}  // namespace
}  // namespace velmora
