// Sample folders on a real file system: the walk that finds audio files,
// the samples made of them, and the copy of a folder into a project.

#include "app/quillsynth/sample_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/model/name_color.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Builds small folder trees on disk, runs the scan or the import over them and compares the paths,
// names and message texts that come back. The scan tests reduce samples to string lists, so one
// comparison checks content, count and order together. A scan that reaches a limit still returns
// the samples it found and reports the limit in its status, while an import that reaches one fails
// as a whole. The import tests share a fixture that keeps sources and project side by side in one
// temporary folder.
std::vector<std::string> names_of(const std::vector<QuillSynthSample>& samples) {
    std::vector<std::string> names;
    for (const QuillSynthSample& sample : samples) names.push_back(sample.name);
    return names;
}

// Full paths, in the scan's own order, let a test check sorting across folders, which bare names
// would not show.
std::vector<std::string> paths_of(const std::vector<QuillSynthSample>& samples) {
    std::vector<std::string> paths;
    for (const QuillSynthSample& sample : samples) paths.push_back(sample.path);
    return paths;
}

// A chain of `levels` folders below `top`, with a file at the bottom.
fs::path nest(const fs::path& top, std::size_t levels, const std::string& file) {
    // With `levels` 2 the file ends up at top/d/d/file, and with 0 it lies in `top` itself. No
    // folder is made in the loop: write_text creates the missing parents.
    fs::path folder = top;
    for (std::size_t i = 0; i < levels; ++i) folder /= "d";
    write_text(folder / file, "x");
    return folder / file;
}

TEST(ScanQuillSynthSamples, TakesListedExtensionsInAnyCaseAndOrdersByPathBytes) {
    TempFolder kit;
    for (const char* file : {"a.wav", "B.wav", "KICK.WAV", "snare.Aiff", "Sub/x.wav", "Sub/deeper/hat.flac", "v.wave",
                             "w.aif", "o.ogg", "m.mp3", "loop.wav.bak", "pad.aifc", "noext", ".wav", "notes.txt"}) {
        // The content is deliberately not audio: the scan goes by the name and does not decode.
        write_text(kit / file, "not audio");
    }
    // A folder named like a sample is taken as one and not searched.
    write_text(kit / "pack.wav" / "inside.wav", "x");

    const SampleScan scan = scan_quillsynth_samples(kit.path());
    EXPECT_FALSE(scan.status);
    const std::string root = kit.path().string();
    // Byte order puts capitals before small letters, so B, K and S come before a, and Sub/deeper
    // precedes Sub/x because 'd' is below 'x'. A bare ".wav" is absent because std::filesystem
    // treats a leading dot as part of the name, which leaves no extension.
    EXPECT_EQ(paths_of(scan.samples),
              (std::vector<std::string>{root + "/B.wav", root + "/KICK.WAV", root + "/Sub/deeper/hat.flac",
                                        root + "/Sub/x.wav", root + "/a.wav", root + "/m.mp3", root + "/o.ogg",
                                        root + "/pack.wav", root + "/snare.Aiff", root + "/v.wave", root + "/w.aif"}));
}

TEST(ScanQuillSynthSamples, ASampleHasNeutralSettingsAndTheColourOfItsName) {
    TempFolder kit;
    write_text(kit / "kick.wav", "x");
    const SampleScan scan = scan_quillsynth_samples(kit.path());
    // ASSERT ends the test here on a wrong count, since the next line indexes the first element.
    ASSERT_EQ(scan.samples.size(), 1u);
    const QuillSynthSample& sample = scan.samples[0];
    EXPECT_EQ(sample.path, (kit / "kick.wav").string());
    EXPECT_EQ(sample.name, "kick.wav");
    EXPECT_EQ(sample.root_note, 60);
    EXPECT_EQ(sample.gain, 1.0f);
    EXPECT_EQ(sample.pan, 0.0f);
    EXPECT_EQ(sample.start, 0.0f);
    EXPECT_EQ(sample.end, 1.0f);
    EXPECT_EQ(sample.color, color_from_name("kick.wav"));
    // A file name that is no text is named "sample" (the path keeps its bytes).
    EXPECT_EQ(scanned_sample("/k/\xff\xfe.wav").name, "sample");
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so they force the fallback name. The
    // path must still hold them unchanged, or the file could not be opened later.
    EXPECT_EQ(scanned_sample("/k/\xff\xfe.wav").path, "/k/\xff\xfe.wav");
}

TEST(ScanQuillSynthSamples, EmptyMissingAndNonFolderPathsGiveNoSamples) {
    TempFolder temp;
    fs::create_directories(temp / "empty");
    EXPECT_TRUE(scan_quillsynth_samples(temp / "empty").samples.empty());
    EXPECT_TRUE(scan_quillsynth_samples(temp / "missing").samples.empty());
    write_text(temp / "a.wav", "x");
    EXPECT_TRUE(scan_quillsynth_samples(temp / "a.wav").samples.empty());  // a file, not a folder
}

TEST(ScanQuillSynthSamples, AnUnreadableSubfolderIsSkippedSilently) {
    TempFolder temp;
    write_text(temp / "a.wav", "x");
    write_text(temp / "locked" / "hidden.wav", "x");
    write_text(temp / "open" / "seen.wav", "x");
    fs::permissions(temp / "locked", fs::perms::none);
    // The superuser can read a folder without permission bits, and then the case cannot be staged.
    // The permissions go back before the skip too, so that the folder can be listed and deleted
    // again.
    if (::access((temp / "locked").c_str(), R_OK) == 0) {
        fs::permissions(temp / "locked", fs::perms::owner_all);
        GTEST_SKIP() << "running with permission to read any folder";
    }
    std::vector<std::string> files;
    // The walk is called directly here, and its result stays false although one folder could not
    // be opened.
    EXPECT_FALSE(collect_sample_files(temp.path(), files, kSampleExtensions));
    fs::permissions(temp / "locked", fs::perms::owner_all);
    std::sort(files.begin(), files.end());  // listed in the file system's order
    EXPECT_EQ(files, (std::vector<std::string>{(temp / "a.wav").string(), (temp / "open" / "seen.wav").string()}));
}

TEST(ScanQuillSynthSamples, FollowsNoSymbolicLinksSoALoopEnds) {
    TempFolder temp;
    write_text(temp / "kit" / "own.wav", "x");
    write_text(temp / "elsewhere" / "outside.wav", "x");
    fs::create_directory_symlink(temp / "elsewhere", temp / "kit" / "linked_folder");
    fs::create_symlink(temp / "elsewhere" / "outside.wav", temp / "kit" / "linked.wav");
    // A link back up: followed, the walk would never end.
    fs::create_directory_symlink(temp / "kit", temp / "kit" / "loop");

    const SampleScan scan = scan_quillsynth_samples(temp / "kit");
    EXPECT_EQ(names_of(scan.samples), (std::vector<std::string>{"own.wav"}));
    // Skipped links are not reported: an empty status means that no limit was reached.
    EXPECT_FALSE(scan.status);
}

TEST(ScanQuillSynthSamples, StopsAtTheDepthLimitAndSaysSo) {
    TempFolder kit;
    // The file lies exactly at the limit, 16 folders down. The next call starts one folder lower,
    // so its file is 17 down and is left out.
    nest(kit.path(), kMaxSampleFolderDepth, "deepest.wav");
    nest(kit / "other", kMaxSampleFolderDepth, "too_deep.wav");  // one level further down
    write_text(kit / "top.wav", "x");

    const SampleScan scan = scan_quillsynth_samples(kit.path());
    // What lies within the limit is kept. The deep file comes first because its path continues
    // with "d", which sorts before "top.wav".
    EXPECT_EQ(names_of(scan.samples), (std::vector<std::string>{"deepest.wav", "top.wav"}));
    ASSERT_TRUE(scan.status);
    EXPECT_EQ(*scan.status, "Sample folders nested deeper than 16 levels were skipped");
}

TEST(ScanQuillSynthSamples, StopsAtTheEntryLimitAndSaysSo) {
    TempFolder kit;
    for (std::size_t i = 0; i < kMaxScannedEntries + 5; ++i) {
        // The temporary stream closes at the end of the statement, so thousands of files do not
        // stay open together.
        std::ofstream(kit / ("s" + std::to_string(i) + ".wav")).put('x');
    }
    const SampleScan scan = scan_quillsynth_samples(kit.path());
    // Of 20005 files 20000 are returned. Which five are missing depends on the file system's
    // listing order, so the test compares the count and not the names.
    EXPECT_EQ(scan.samples.size(), kMaxScannedEntries);
    ASSERT_TRUE(scan.status);
    EXPECT_EQ(*scan.status, "Sample scan stopped after 20000 files");
}

// Members are initialised in the order they are declared, so `temp` must stay before `song`, and
// `song` before `imports`. The project folder is not created here: the import has to make the
// folders it needs.
class ImportSourceFolder : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path song = temp / "Song";
    fs::path imports = song / "assets" / "samples" / "quillsynth";

    Result<fs::path> import(const fs::path& source) {
        return import_quillsynth_source_folder(source.string(), song.string());
    }
};

TEST_F(ImportSourceFolder, CopiesIntoTheProjectUnderAFreeName) {
    write_text(temp / "Kits" / "Kicks" / "k1.wav", "one");
    write_text(temp / "Kits" / "Kicks" / "sub" / "k2.wav", "two");
    write_text(temp / "Other" / "Kicks" / "k3.wav", "three");

    const Result<fs::path> first = import(temp / "Kits" / "Kicks");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, imports / "Kicks");
    EXPECT_EQ(read_text(imports / "Kicks" / "sub" / "k2.wav"), "two");

    // A trailing separator names the same folder.
    const Result<fs::path> second = import_quillsynth_source_folder((temp / "Other" / "Kicks").string() + "/",
                                                                    song.string());
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, imports / "Kicks-1");
    EXPECT_EQ(read_text(imports / "Kicks-1" / "k3.wav"), "three");

    // Importing the same source again makes another copy. Kicks and Kicks-1 are taken by now, so
    // the next free number is 2.
    const Result<fs::path> third = import(temp / "Kits" / "Kicks");
    ASSERT_TRUE(third) << third.error();
    EXPECT_EQ(*third, imports / "Kicks-2");
    // The first copy was not touched.
    EXPECT_EQ(read_text(imports / "Kicks" / "k1.wav"), "one");
}

TEST_F(ImportSourceFolder, TheProjectsOwnCopyIsGivenBackUncopied) {
    write_text(imports / "Kicks" / "k1.wav", "one");
    const Result<fs::path> again = import(imports / "Kicks");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, imports / "Kicks");
    // A second copy would have landed here, because the name Kicks is already in use.
    EXPECT_FALSE(fs::exists(imports / "Kicks-1"));
    // Linux names are case-sensitive: another spelling is another folder.
    EXPECT_FALSE(fs::exists(imports / "kicks"));
}

TEST_F(ImportSourceFolder, AFolderWithoutAUsableNameIsImportedUnderTheFallbackName) {
    write_text(temp / "kit" / "a.wav", "x");
    // The source is given as ".", which offers no name for the copy. This guard is a local
    // variable, so it ends before the fixture's temporary folder does.
    const testing::ScopedCwd inside(temp / "kit");
    const Result<fs::path> here = import(".");
    ASSERT_TRUE(here) << here.error();
    EXPECT_EQ(*here, imports / "QuillSynthSamples");
    EXPECT_TRUE(fs::exists(imports / "QuillSynthSamples" / "a.wav"));
}

TEST_F(ImportSourceFolder, AMissingSourceFails) {
    const Result<fs::path> missing = import(temp / "nowhere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "QuillSynth source folder not found");
}

TEST_F(ImportSourceFolder, AFolderBeyondALimitIsRefusedBeforeAnythingIsCopied) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> fill;
        std::string error;
    };
    const std::vector<Case> cases{
        {"too many files",
         [](const fs::path& kit) {
             fs::create_directories(kit);
             // The `<=` makes one file more than the limit: 4097 for a limit of 4096.
             for (std::size_t i = 0; i <= kMaxImportedEntries; ++i) {
                 std::ofstream(kit / ("s" + std::to_string(i) + ".wav")).put('x');
             }
         },
         "the folder holds more than 4096 files"},
        {"too many bytes",
         [](const fs::path& kit) {
             write_text(kit / "small.wav", "x");
             // Sparse: as large as it says, without the disk space.
             std::ofstream(kit / "huge.wav").put('x');
             // This file alone is exactly as large as the limit, and the one byte of small.wav
             // takes the sum over it. The check must therefore add sizes up, not look at single
             // files.
             fs::resize_file(kit / "huge.wav", kMaxImportedBytes);
         },
         "the folder is larger than 1024 MiB"},
        {"too deep", [](const fs::path& kit) { nest(kit, kMaxSampleFolderDepth + 1, "a.wav"); },
         "the folder is nested deeper than 16 levels"},
    };
    for (const Case& c : cases) {
        // The case's text also names the folder, which gives each case its own source and its own
        // target to look for.
        const fs::path kit = temp / "kits" / c.what;
        c.fill(kit);
        const Result<fs::path> refused = import(kit);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error(), c.error) << c.what;
        // No target folder may exist after a refusal, so the limits have to be checked before
        // copying starts.
        EXPECT_FALSE(fs::exists(imports / c.what)) << c.what;
    }
}

TEST_F(ImportSourceFolder, LinksAreCopiedAsLinksAndNotCounted) {
    write_text(temp / "big" / "huge.wav", "x");
    // One byte over the limit, so the import would be refused if the link's target were counted.
    fs::resize_file(temp / "big" / "huge.wav", kMaxImportedBytes + 1);
    write_text(temp / "kit" / "a.wav", "x");
    fs::create_directory_symlink(temp / "big", temp / "kit" / "elsewhere");
    const Result<fs::path> copied = import(temp / "kit");
    ASSERT_TRUE(copied) << copied.error();
    // is_symlink looks at the entry itself and not at its target, so a copied folder would fail
    // here.
    EXPECT_TRUE(fs::is_symlink(imports / "kit" / "elsewhere"));
}

}  // namespace
}  // namespace velmora
