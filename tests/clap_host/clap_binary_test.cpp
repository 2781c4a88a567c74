// Finding a CLAP module file from a path: a file as it is, a folder searched a
// few levels down, the module named like its folder first, then the newest.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/plugins/clap/clap_binary.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The time is set last, because writing the file would update it. Explicit ages keep the
// newest-first checks independent of how fast the files are made.
void make_file(const fs::path& path, int age_seconds = 0) {
    fs::create_directories(path.parent_path());
    testing::write_text(path, "module");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
}

// Folds the found path and the error text into one string, so that a single comparison checks
// either outcome.
std::string resolved(const fs::path& path) {
    auto binary = resolve_clap_binary(path.string());
    return binary ? binary->string() : binary.error();
}

TEST(ClapBinary, FileAndSingleModuleFolders) {
    TempFolder temp;
    make_file(temp / "Direct.clap");
    // Two folders down and with an upper-case extension, so this covers both the descent and the
    // case-insensitive match.
    make_file(temp / "Deep" / "a" / "b" / "Upper.CLAP");
    make_file(temp / "Deep" / "a" / "notes.txt");
    make_file(temp / "Dll" / "Old.dll");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(resolved(temp / "Direct.clap"), (temp / "Direct.clap").string());
    EXPECT_EQ(resolved(temp / "Deep"), (temp / "Deep" / "a" / "b" / "Upper.CLAP").string());
    // Linux modules are .clap files only.
    EXPECT_EQ(resolved(temp / "Dll"), "Plugin error: CLAP binary not found");
    // With only one candidate there was no choice to report.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ClapBinary, NameMatchBeatsNewerThenTheNewestWins) {
    TempFolder temp;
    const fs::path bundle = temp / "Synth.clap";
    make_file(bundle / "x" / "Other.clap", 0);
    // Matches the folder's name apart from case, and is 1000 seconds older than its rival. It can
    // win only if the name counts before the age.
    make_file(bundle / "y" / "synth.CLAP", 1000);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(resolved(bundle), (bundle / "y" / "synth.CLAP").string());
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "CLAP resolve: multiple binaries under " + bundle.string() + " (2 candidates), selected " +
                        (bundle / "y" / "synth.CLAP").string() + "\n");

    // Without a name match the newest wins.
    const fs::path plain = temp / "Plain";
    make_file(plain / "Old.clap", 1000);
    make_file(plain / "New.clap", 0);
    ::testing::internal::CaptureStderr();
    // Neither file is called Plain, so the age decides. The message is captured only to keep it
    // out of the test output.
    EXPECT_EQ(resolved(plain), (plain / "New.clap").string());
    ::testing::internal::GetCapturedStderr();
}

TEST(ClapBinary, SearchStaysInsideTheBundleAndAFewLevelsDown) {
    TempFolder temp;
    const fs::path bundle = temp / "Bundle";
    // Four folders down is one too many, and the module three down, added next, is found. TooDeep
    // stays in place, so the later checks also show that it is still ignored.
    make_file(bundle / "1" / "2" / "3" / "4" / "TooDeep.clap");
    EXPECT_EQ(resolved(bundle), "Plugin error: CLAP binary not found");
    make_file(bundle / "1" / "2" / "3" / "Deepest.clap");
    EXPECT_EQ(resolved(bundle), (bundle / "1" / "2" / "3" / "Deepest.clap").string());

    // A link back up is not followed, so the search ends.
    fs::create_directory_symlink(temp.path(), bundle / "loop");
    // Newer than Deepest.clap, and neither is named like the folder, so it would be chosen if the
    // search went through the link.
    make_file(temp / "Outside.clap");
    EXPECT_EQ(resolved(bundle), (bundle / "1" / "2" / "3" / "Deepest.clap").string());
}

// The two messages tell a path that does not exist from a folder that exists but holds no module.
TEST(ClapBinary, MissingPathsFailAsPluginErrors) {
    TempFolder temp;
    fs::create_directories(temp / "Empty");
    EXPECT_EQ(resolved(temp / "Nowhere"), "Plugin error: CLAP path not found");
    EXPECT_EQ(resolved(temp / "Empty"), "Plugin error: CLAP binary not found");
}

}  // namespace
}  // namespace velmora
