// Output file names built from project metadata, the render range, and the
// check that keeps output files inside the render folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/core/unfinished_writes.h"
#include "app/render/render_file_names.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_output_path.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
// Checks the steps from project metadata to a place on disk: a stem is chosen and cleaned, file
// names are built from it, the beat range is settled, and the joined path is tested against the
// render folder. The path tests work in a temporary folder with real directories and links,
// because a path can look contained as text and still lead elsewhere. This message is the one
// expected for each kind of escape.
constexpr const char* kEscapes = "Output path escapes render base directory";

TEST(RenderFileNames, StemComesFromArtistTitleOrProjectName) {
    struct Case {
        const char* name;
        const char* artist;
        const char* title;
        const char* stem;
    };
    // Names are trimmed first, so a title of two spaces counts as missing and leaves only the
    // artist. The project name is used when both are missing, and "render" when that is blank too.
    for (const Case& c : {Case{"Proj", " A ", " B ", "A - B"}, Case{"Proj", "", "Song", "Song"},
                          Case{"Proj", "Band", "  ", "Band"}, Case{"Proj", "", "", "Proj"},
                          Case{"   ", "", "", "render"}, Case{"", "", "", "render"},
                          Case{"", "AC/DC", "Who?", "AC_DC - Who_"}}) {
        EXPECT_EQ(render_stem_from(c.name, c.artist, c.title), c.stem) << c.name << "|" << c.artist << "|" << c.title;
    }
}

TEST(RenderFileNames, NamePartsCannotLeaveTheFolderOrHideCharacters) {
    using namespace std::string_literals;
    // Dots may stay: once the slashes are replaced, ".." is just part of a longer name.
    EXPECT_EQ(safe_render_name_part("../../etc/passwd"), ".._.._etc_passwd");
    // Alone, ".." would still mean the parent folder, so the whole name is replaced.
    EXPECT_EQ(safe_render_name_part(".."), "VelmoraProject");
    // The s suffix keeps the length; a plain literal would end at the zero byte and test only "a".
    EXPECT_EQ(safe_render_name_part("a\0b"s), "a_b");
    // Newline, escape and delete each become one underscore, while the printable "[31m" stays.
    EXPECT_EQ(safe_render_name_part("line\nbreak\x1b[31m\x7f"), "line_break_[31m_");
    EXPECT_EQ(safe_render_name_part("back\\slash"), "back_slash");
}

TEST(RenderFileNames, LongNamesAreCutOnACharacterBoundary) {
    const std::string long_ascii(500, 'x');
    EXPECT_EQ(safe_render_name_part(long_ascii).size(), kMaxRenderNamePartBytes);

    // "é" is two bytes: 99 of them cut at 100 bytes would split the 51st.
    std::string accents;
    for (int i = 0; i < 99; ++i) accents += "\xC3\xA9";
    const std::string cut = safe_render_name_part("x" + accents);
    // One byte for "x" and 49 accents of two bytes make 99. The 100th byte would be the first half
    // of the next accent, so it is dropped.
    EXPECT_EQ(cut.size(), 99u);
    // 0xC3 opens a two-byte character, so as the last byte it would leave invalid UTF-8.
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3);

    // The longest stem file name still fits a Linux file name as the name of
    // its temporary file.
    const std::string longest = stem_file_name(safe_render_name_part(long_ascii), 100000, long_ascii,
                                               ExportFormat::Flac);
    EXPECT_LE(random_temporary_name(longest).size(), 255u);
}

TEST(RenderFileNames, MixAndStemFileNames) {
    EXPECT_EQ(mix_file_name("A - B", ExportFormat::Wav), "A - B.wav");
    EXPECT_EQ(mix_file_name("render", ExportFormat::Ogg), "render.ogg");
    // Track numbers are padded to two digits, so 3 becomes 03; the colon is replaced as in any
    // name part.
    EXPECT_EQ(stem_file_name("Band - Song", 3, "Lead: 1", ExportFormat::Flac), "Band - Song - 03_Lead_ 1.flac");
    EXPECT_EQ(stem_file_name("s", 12, "a/b", ExportFormat::Wav), "s - 12_a_b.wav");
    // Two digits are a minimum width, not a limit.
    EXPECT_EQ(stem_file_name("s", 100, "x", ExportFormat::Wav), "s - 100_x.wav");
}

TEST(RenderBeatRange, EndsAndTails) {
    struct Case {
        const char* what;
        float song_end, start, end;
        RenderTailMode mode;
        float tail_seconds, tempo;
        float want_start, want_end;
    };
    const float nan = std::nanf("");
    // A Release tail adds seconds * tempo / 60 beats: 2 * 120 / 60 = 4, so a song of 16 ends at
    // 20. Wrap adds none. With tempo 0 counted as 1, 60 seconds are one beat and 8 becomes 9. The
    // quarter-beat minimum comes before the tail, which gives 0.25 + 4 = 4.25 for an empty song.
    for (const Case& c : {
             Case{"defaults run to the song's end plus 4 beats", 16, 0, 0, RenderTailMode::Release, 2, 120, 0, 20},
             Case{"an explicit range", 16, 2, 6, RenderTailMode::Wrap, 2, 120, 2, 6},
             Case{"end before start runs to the song end", 16, 8, 4, RenderTailMode::Wrap, 0, 120, 8, 16},
             Case{"empty song: a quarter beat", 0, 0, 0, RenderTailMode::Wrap, 2, 120, 0, 0.25f},
             Case{"empty song with the tail", 0, 0, 0, RenderTailMode::Release, 2, 120, 0, 4.25f},
             Case{"negative tail is no tail", 8, 0, 0, RenderTailMode::Release, -3, 120, 0, 8},
             Case{"tempo below 1 counts as 1", 8, 0, 0, RenderTailMode::Release, 60, 0, 0, 9},
             Case{"negative start counts as 0", 8, -4, 0, RenderTailMode::Wrap, 0, 120, 0, 8},
             Case{"a start past the song end", 4, 10, 0, RenderTailMode::Wrap, 0, 120, 10, 10.25f},
             Case{"a NaN end runs to the song end", 8, 0, nan, RenderTailMode::Wrap, 0, 120, 0, 8},
         }) {
        const BeatRange range = render_beat_range(c.song_end, c.start, c.end, c.mode, c.tail_seconds, c.tempo);
        EXPECT_FLOAT_EQ(range.start, c.want_start) << c.what;
        EXPECT_FLOAT_EQ(range.end, c.want_end) << c.what;
    }
}

class RenderOutputPath : public ::testing::Test {
protected:
    testing::TempFolder temp;
    // Built from temp, so it has to be declared after it: members are initialised in declaration
    // order.
    fs::path base = temp / "out";
    void SetUp() override { fs::create_directories(base); }
};

TEST_F(RenderOutputPath, TextChecks) {
    struct Case {
        fs::path base;
        const char* name;
        const char* error;  // nullptr: accepted
    };
    // "sub" does not exist, so a missing folder is no reason to refuse. "sub/../a.wav" ends inside
    // the base and passes; one more ".." leaves it. An absolute name replaces the base when
    // joined, and a base of ".." is refused even with a plain name.
    for (const Case& c : {Case{"", "a.wav", "Base path is empty"}, Case{"out", "a.wav", nullptr},
                          Case{"out", "sub/a.wav", nullptr}, Case{"out", "sub/../a.wav", nullptr},
                          Case{"out", "../a.wav", kEscapes}, Case{"out", "sub/../../a.wav", kEscapes},
                          Case{"out", "/etc/a.wav", kEscapes}, Case{"..", "a.wav", kEscapes},
                          Case{"out/x/..", "../a.wav", kEscapes}}) {
        // Relative bases depend on the working directory, so it is set to the folder in which
        // SetUp made "out".
        const testing::ScopedCwd cwd(temp.path());
        const auto checked = check_render_output_path(c.base, c.name);
        if (c.error) {
            ASSERT_FALSE(checked) << c.base << " + " << c.name;
            EXPECT_EQ(checked.error(), c.error) << c.base << " + " << c.name;
        } else {
            ASSERT_TRUE(checked) << c.base << " + " << c.name << ": " << checked.error();
            // For "sub/../a.wav" the caller gets "out/sub/../a.wav" back, with the dots still in
            // it.
            EXPECT_EQ(*checked, c.base / c.name) << "returned as joined, not normalised";
        }
    }
}

TEST_F(RenderOutputPath, AbsoluteBaseAcceptsPlainNames) {
    const auto checked = check_render_output_path(base, "Band - Song.wav");
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(*checked, base / "Band - Song.wav");
}

TEST_F(RenderOutputPath, SymbolicLinksLeadingOutAreRefused) {
    fs::create_directories(temp / "elsewhere/deep");
    testing::write_text(temp / "elsewhere/victim.wav", "keep");
    // Read as text, "link/../a.wav" is "out/a.wav", but the system follows the link first and
    // arrives at "elsewhere/a.wav".
    fs::create_directory_symlink(temp / "elsewhere/deep", base / "link");
    // Here the file itself is the link: writing to it would change victim.wav outside the folder.
    fs::create_symlink(temp / "elsewhere/victim.wav", base / "planted.wav");

    // The text stays inside "out"; the real folders do not.
    for (const char* name : {"link/a.wav", "link/../a.wav", "planted.wav"}) {
        const auto checked = check_render_output_path(base, name);
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error(), kEscapes) << name;
    }
}

TEST_F(RenderOutputPath, BaseReachedThroughALinkIsJudgedByItsRealFolder) {
    // The render folder itself may be a link: files inside its target are fine.
    fs::create_directories(temp / "real");
    fs::create_directory_symlink(temp / "real", temp / "alias");
    const auto checked = check_render_output_path(temp / "alias", "a.wav");
    ASSERT_TRUE(checked) << checked.error();
    // The link is followed for the check only; the result keeps the path as the caller wrote it.
    EXPECT_EQ(*checked, temp / "alias" / "a.wav");
}

}  // namespace
}  // namespace velmora
