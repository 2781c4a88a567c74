/*
 * Checks how a project folder is named and copied on disk. The name tests are plain string checks
 * and run in both directions: track and clip names become MIDI file names, and the track index and
 * clip id are read back out of them, which is how a file finds its clip again. The copy tests
 * build small trees in a temporary folder and compare files afterwards. Common to all copies is
 * that a file already at the target is kept.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/project/project_folder.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;
using testing::TempFolder;

// Each forbidden character becomes one underscore, so "Drums/Perc: A?" keeps its 14 characters.
// White space at the ends is then gone, and a name with nothing usable left falls back to a fixed
// one, so that a save never lands in the parent folder.
TEST(ProjectFolderNames, SanitizedFileNames) {
    const struct {
        std::string name;
        std::string file_name;
    } cases[] = {
        {"Drums/Perc: A?", "Drums_Perc_ A_"},
        {"a\"b*c<d>e|f\\g", "a_b_c_d_e_f_g"},
        {"  Song  ", "Song"},
        {"\t\u00a0Caf\u00e9\u3000", "Caf\u00e9"},  // Unicode white space is trimmed, letters stay
        {"", "VelmoraProject"},
        {"   ", "VelmoraProject"},
        {".", "VelmoraProject"},  // would name the folder itself
        {"..", "VelmoraProject"},  // would name the parent folder
        {" ... ", "VelmoraProject"},
        {"..hidden", "..hidden"},
        {"v1.2", "v1.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.name), c.file_name) << c.name;
}

// Track indexes count from zero and file numbers from one, padded to two digits: 0 gives "01", 9
// gives "10" and 99 gives "100". A blank clip name is left out together with its underscore, while
// a blank track name gets the fallback name.
TEST(ProjectFolderNames, MidiFileNames) {
    EXPECT_EQ(midi_clip_file_name(0, "Drums/Perc: A?", "Fill 1", 7), "01_Drums_Perc_ A__Fill 1_clip7.mid");
    EXPECT_EQ(midi_clip_file_name(0, "Bass", "Verse", 12), "01_Bass_Verse_clip12.mid");
    EXPECT_EQ(midi_clip_file_name(0, "Bass", "  ", 12), "01_Bass_clip12.mid");
    EXPECT_EQ(midi_clip_file_name(8, "  ", "", 3), "09_VelmoraProject_clip3.mid");
    EXPECT_EQ(track_notes_file_name(9, "Bass"), "10_Bass.mid");
    EXPECT_EQ(track_notes_file_name(99, "Bass"), "100_Bass.mid");
}

// The reverse of the naming above: "12_x.mid" gives index 11. Number 00 has no track before it and
// gives nothing, as does a number too large to hold, which must not wrap round to some real track.
TEST(ProjectFolderNames, ParsedBackFromFileNames) {
    EXPECT_EQ(track_index_from_midi_file_name("01_Bass_clip3.mid"), 0u);
    EXPECT_EQ(track_index_from_midi_file_name("12_x.mid"), 11u);
    EXPECT_EQ(track_index_from_midi_file_name("100_x.mid"), 99u);
    EXPECT_EQ(track_index_from_midi_file_name("00_x.mid"), std::nullopt);
    EXPECT_EQ(track_index_from_midi_file_name("Bass.mid"), std::nullopt);
    EXPECT_EQ(track_index_from_midi_file_name("99999999999999999999_x.mid"), std::nullopt);

    // The id is everything between the last "_clip" and the extension, and it must be digits only.
    // A sign, a letter or no digit at all gives no id.
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass_Verse_clip12.mid"), 12u);
    EXPECT_EQ(clip_id_from_midi_file_name("01_my_clip_Bass_clip5.mid"), 5u);  // the last "_clip" counts
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass.mid"), std::nullopt);
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass_clip.mid"), std::nullopt);
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass_clip1a.mid"), std::nullopt);
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass_clip+1.mid"), std::nullopt);
    EXPECT_EQ(clip_id_from_midi_file_name("01_Bass_clip99999999999999999999.mid"), std::nullopt);
}

// Underscores turn back into spaces and a trailing slash is ignored. A root or an empty path has
// no folder name to show.
TEST(ProjectFolderNames, FolderDisplayName) {
    EXPECT_EQ(folder_display_name("/music/My_Song"), "My Song");
    EXPECT_EQ(folder_display_name("/music/My_Song/"), "My Song");
    EXPECT_EQ(folder_display_name("/"), std::nullopt);
    EXPECT_EQ(folder_display_name(""), std::nullopt);
}

// The two trees are merged: missing subfolders are created at any depth, but a file that exists on
// both sides keeps the target's content.
TEST(CopyFolderRecursive, CopiesTreesWithoutOverwriting) {
    TempFolder temp;
    write_text(temp / "from/a.wav", "new a");
    write_text(temp / "from/sub/deep/b.wav", "b");
    write_text(temp / "to/a.wav", "kept");
    ASSERT_TRUE(copy_folder_recursive(temp / "from", temp / "to").ok());
    EXPECT_EQ(read_text(temp / "to/a.wav"), "kept");
    EXPECT_EQ(read_text(temp / "to/sub/deep/b.wav"), "b");
}

// Following links could pull in files from outside the project. The links themselves are recreated
// at the target, and nothing may be written into the folder they point to.
TEST(CopyFolderRecursive, LinksAreCopiedAsLinksNotFollowed) {
    TempFolder temp;
    write_text(temp / "outside/secret.txt", "secret");
    write_text(temp / "from/take.wav", "take");
    fs::create_directory_symlink(temp / "outside", temp / "from/linked_folder");
    fs::create_symlink(temp / "outside/secret.txt", temp / "from/linked_file.wav");
    fs::create_directories(temp / "to");
    ASSERT_TRUE(copy_folder_recursive(temp / "from", temp / "to").ok());
    // is_symlink looks at the link itself, whereas exists would follow it and be true for a real
    // copy as well.
    EXPECT_TRUE(fs::is_symlink(temp / "to/linked_folder"));
    EXPECT_TRUE(fs::is_symlink(temp / "to/linked_file.wav"));
    EXPECT_FALSE(fs::exists(temp / "outside/linked_folder"));
    EXPECT_EQ(read_text(temp / "to/take.wav"), "take");
}

// The target lies inside the source, so a walk that also entered the target would meet its own
// output and nest "backup" inside "backup" without end.
TEST(CopyFolderRecursive, NeverCopiesIntoItself) {
    TempFolder temp;
    write_text(temp / "song/audio/a.wav", "a");
    const fs::path inside = temp / "song/audio/backup";
    fs::create_directories(inside);
    ASSERT_TRUE(copy_folder_recursive(temp / "song/audio", inside).ok());
    EXPECT_EQ(read_text(inside / "a.wav"), "a");
    EXPECT_FALSE(fs::exists(inside / "backup"));
}

// A missing source is an error here, unlike in copy_project_media below. When a file cannot be
// written the message has to name it, so the user knows what was not copied.
TEST(CopyFolderRecursive, ReportsWhatFailed) {
    TempFolder temp;
    EXPECT_FALSE(copy_folder_recursive(temp / "missing", temp / "to").ok());
    write_text(temp / "from/a.wav", "a");
    write_text(temp / "blocker", "a file where a folder should be");
    const auto copied = copy_folder_recursive(temp / "from", temp / "blocker");
    ASSERT_FALSE(copied.ok());
    EXPECT_NE(copied.error().find("a.wav"), std::string::npos) << copied.error();
}

// Only the audio, samples and sampler folders move along with a project; renders stay behind. As
// in the plain copy, the newer recording at the target is kept.
TEST(CopyProjectMedia, CopiesAudioSamplesAndSamplerFolders) {
    TempFolder temp;
    write_text(temp / "old/audio/rec.wav", "rec");
    write_text(temp / "old/samples/kick.wav", "kick");
    write_text(temp / "old/assets/samples/quillsynth/kit/snare.wav", "snare");
    write_text(temp / "old/renders/mix.wav", "not media");
    write_text(temp / "new/audio/rec.wav", "newer");
    ASSERT_TRUE(copy_project_media(temp / "old", temp / "new").ok());
    EXPECT_EQ(read_text(temp / "new/audio/rec.wav"), "newer");
    EXPECT_EQ(read_text(temp / "new/samples/kick.wav"), "kick");
    EXPECT_EQ(read_text(temp / "new/assets/samples/quillsynth/kit/snare.wav"), "snare");
    EXPECT_FALSE(fs::exists(temp / "new/renders"));
    // The same folder, or an old folder that is gone: nothing to do.
    EXPECT_TRUE(copy_project_media(temp / "old", temp / "old/.").ok());
    // A source that no longer exists counts as success, so a project whose old folder is gone can
    // still be saved elsewhere.
    EXPECT_TRUE(copy_project_media(temp / "gone", temp / "new").ok());
}

}  // namespace
}  // namespace velmora
