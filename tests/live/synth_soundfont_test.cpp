// ensure_synth_soundfont on a temporary runtime root.

#include "app/live/synth_soundfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

// Listed in the order of the search: an earlier path wins over a later one.
const std::vector<std::string> kSources{
    "synths/RippleSynth/Velmo.sf2",
    "synths/RippleSynth/RippleSynth.vst3/Velmo.sf2",
    "synths/RippleSynth/RippleSynth.vst3/Contents/x86_64-linux/SF/Velmo.sf2",
    "synths/RippleSynth/RippleSynth.vst3/Contents/x86_64-linux/Resources/SF/Velmo.sf2",
};

// The tests pick entries by index, so the order matters. The last two lie inside PulseSynth.vst3,
// which one test blocks with a plain file.
const std::vector<std::string> kTargets{
    "assets/Velmo.sf2",
    "synths/Velmo.sf2",
    "synths/PulseSynth/Velmo.sf2",
    "synths/PulseSynth/PulseSynth.vst3/Contents/x86_64-linux/SF/Velmo.sf2",
    "synths/PulseSynth/PulseSynth.vst3/Contents/x86_64-linux/Resources/SF/Velmo.sf2",
};

class SynthSoundfont : public ::testing::Test {
protected:
    fs::path at(const std::string& relative) const { return root_ / relative; }

    // Every regular file and link under the root, relative to it.
    std::vector<std::string> files() const {
        // Folders are left out, so an empty folder created by mistake does not show here; the
        // tests check "assets" separately for that reason.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
            if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), root_.path()).string());
        }
        // Directory iteration has no fixed order, and the callers compare whole lists.
        std::sort(found.begin(), found.end());
        return found;
    }

    testing::TempFolder root_;
};

TEST_F(SynthSoundfont, CopiesTheRippleSynthFontToEveryTargetOnce) {
    write_text(at(kSources[0]), "font");

    ensure_synth_soundfont_in(root_.path());

    for (const std::string& target : kTargets) EXPECT_EQ(read_text(at(target)), "font") << target;
    std::vector<std::string> expected = kTargets;
    // The source is copied, not moved, so it belongs in the expected list.
    expected.push_back(kSources[0]);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);  // no temporary copies left behind

    // A second call copies nothing: what is there stays.
    write_text(at(kTargets[2]), "the user's own");
    write_text(at(kSources[0]), "newer font");
    // Now every target exists, so neither the user's file nor the older copies may change,
    // although the source holds a newer font.
    ensure_synth_soundfont_in(root_.path());
    EXPECT_EQ(read_text(at(kTargets[2])), "the user's own");
    EXPECT_EQ(read_text(at(kTargets[0])), "font");
}

TEST_F(SynthSoundfont, TheFirstSourceFoundInOrderIsCopied) {
    for (std::size_t first = 0; first < kSources.size(); ++first) {
        // A fresh root for each round: targets from the round before would be kept and hide which
        // source was chosen.
        testing::TempFolder root;
        for (std::size_t i = first; i < kSources.size(); ++i) {
            // Each file names its own index. With first = 2 only sources 2 and 3 exist, and the
            // target must read "source 2".
            write_text(root / kSources[i], "source " + std::to_string(i));
        }

        ensure_synth_soundfont_in(root.path());

        EXPECT_EQ(read_text(root / kTargets[1]), "source " + std::to_string(first));
    }
}

TEST_F(SynthSoundfont, DoesNothingWithoutSynthsFolderOrSource) {
    // With an empty root not even the "assets" folder may be created.
    ensure_synth_soundfont_in(root_.path());
    EXPECT_TRUE(files().empty());
    EXPECT_FALSE(fs::exists(at("assets")));

    write_text(at("synths/PulseSynth/readme.txt"), "x");
    // The name matches the first source, so a check for mere existence would take this folder for
    // a font.
    fs::create_directories(at("synths/RippleSynth/Velmo.sf2"));  // a folder is no font
    ensure_synth_soundfont_in(root_.path());
    EXPECT_EQ(files(), (std::vector<std::string>{"synths/PulseSynth/readme.txt"}));
    EXPECT_FALSE(fs::exists(at("assets")));
}

TEST_F(SynthSoundfont, AFailingTargetDoesNotStopTheOthers) {
    write_text(at(kSources[0]), "font");
    // This file stands where the last two targets need a folder, so both must fail while the three
    // before them are still written.
    write_text(at("synths/PulseSynth/PulseSynth.vst3"), "a file where a folder is needed");

    ensure_synth_soundfont_in(root_.path());

    EXPECT_EQ(read_text(at(kTargets[0])), "font");
    EXPECT_EQ(read_text(at(kTargets[1])), "font");
    EXPECT_EQ(read_text(at(kTargets[2])), "font");
    EXPECT_FALSE(fs::is_directory(at("synths/PulseSynth/PulseSynth.vst3")));
}

TEST_F(SynthSoundfont, ALinkAtATargetIsNotWrittenThrough) {
    write_text(at(kSources[0]), "font");
    testing::TempFolder elsewhere;
    fs::create_directories(at("synths"));
    // The link dangles, as nothing exists at its far end. A check that follows links would call
    // this target missing, and a plain copy would then create the file in the other folder.
    fs::create_symlink(elsewhere / "Velmo.sf2", at(kTargets[1]));

    ensure_synth_soundfont_in(root_.path());

    // fs::exists follows links, so the test looks at the far end here and at the link itself in
    // the next check.
    EXPECT_FALSE(fs::exists(elsewhere / "Velmo.sf2"));
    EXPECT_TRUE(fs::is_symlink(at(kTargets[1])));
    EXPECT_EQ(read_text(at(kTargets[0])), "font");
}

TEST_F(SynthSoundfont, WorksInTheWorkingDirectory) {
    write_text(at(kSources[0]), "font");
    // Declared in the test body, so the old working directory is back before the fixture removes
    // root_.
    testing::ScopedCwd cwd(root_.path());

    ensure_synth_soundfont();

    // The deepest target shows that relative paths work with the nested folders too.
    EXPECT_EQ(read_text(at(kTargets[4])), "font");
}

}  // namespace
}  // namespace velmora
