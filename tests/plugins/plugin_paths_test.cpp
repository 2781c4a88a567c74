/*
 * Checks the plug-in search from folder list to picker entries, and then which stored paths may be
 * turned into a file to load. A fixture builds a temporary root with its own working directory and
 * home, the tests fill it with placeholder files or real test modules, and the functions under
 * test read it through HOME, CLAP_PATH and the relative folder "synths". The working directory and
 * the environment belong to the whole process, so these tests can't share one with threads that
 * depend on either.
 */
#include "app/plugins/plugin_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempFolder;

// Creates missing parent folders first, since an ofstream does not. The one-byte content is enough
// for walks that go by name, and a .clap made this way can't be loaded as a module, so it gets the
// fallback entry without an id.
void make_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// A VST3 bundle as installed on Linux: a folder holding the shared object.
void make_bundle(const fs::path& bundle) {
    // stem() drops the last extension whatever its case: Foo.VST3 gets
    // Contents/x86_64-linux/Foo.so.
    make_file(bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so"));
}

// Hands the folder back once it exists, so that it can be used directly in an initializer, as the
// fixture's members do.
fs::path made(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
}

// A working directory with a `synths` folder, and HOME and CLAP_PATH pointing
// into the temporary folder, so only the system-wide folders are real.
class PluginFolders : public ::testing::Test {
protected:
    // The order of these members matters. The folders are built from root_ and must exist before
    // HOME and the working directory are pointed at them; destruction runs in reverse, so cwd_ and
    // the environment guards go before root_.
    TempFolder root_;
    fs::path work_ = made(root_ / "work");
    fs::path home_ = made(root_ / "home");
    ScopedEnv home_env_{"HOME", home_.string()};
    // Starts without a value, so that a CLAP_PATH set on the machine adds no folders. A test that
    // needs one declares its own ScopedEnv, which is destroyed before this member.
    ScopedEnv clap_env_{"CLAP_PATH", std::nullopt};
    ScopedCwd cwd_{work_};

    // The entries the test made, in list order: the real system folders may
    // hold plug-ins of their own.
    std::vector<PluginEntry> own_entries() const {
        std::vector<PluginEntry> own;
        for (const PluginEntry& entry : scan_plugins()) {
            // Bundled entries keep the relative path they were found under, so they are known by
            // "synths/" and not by the temporary root. The sampler has no file at all, just its
            // "native:" path.
            if (entry.path.starts_with("native:") || entry.path.starts_with("synths/") ||
                entry.path.starts_with(root_.path().string())) {
                own.push_back(entry);
            }
        }
        return own;
    }
};

// Expected entries are compared whole, so the fields a test does not vary are filled in here too.
PluginEntry vst3_entry(const fs::path& path, const std::string& name, PluginSource source) {
    return PluginEntry{.path = path.string(),
                       .format = PluginFormat::Vst3,
                       .clap_id = std::nullopt,
                       .name = name,
                       .source = source,
                       .instrument_only = false};
}

// The entry for a .clap file whose plug-ins could not be listed: no id, and a name taken from the
// file. The caller passes the name as shown, with its " (CLAP)" ending.
PluginEntry clap_fallback_entry(const fs::path& path, const std::string& name, PluginSource source) {
    return PluginEntry{.path = path.string(),
                       .format = PluginFormat::Clap,
                       .clap_id = std::nullopt,
                       .name = name,
                       .source = source,
                       .instrument_only = false};
}

bool folder_holds_anything(const fs::path& folder) {
    std::error_code ec;
    // With an error code, is_empty gives false on failure, so a folder that exists but can't be
    // read counts as holding something and the caller skips its test.
    return fs::exists(folder, ec) && !fs::is_empty(folder, ec);
}

// ---- search folders ----

TEST_F(PluginFolders, Vst3FoldersStartAtHomeAndEndWithSynths) {
    EXPECT_EQ(vst3_search_paths(),
              (std::vector<fs::path>{home_ / ".vst3", "/usr/lib/vst3", "/usr/local/lib/vst3", "synths"}));
}

TEST_F(PluginFolders, ClapFoldersIncludeEachClapPathFolderBeforeSynths) {
    // The empty pieces between the double colon and after the last one are dropped, leaving /opt/a
    // and /opt/b. Neither has to exist to be in the list.
    ScopedEnv clap_path("CLAP_PATH", "/opt/a::/opt/b:");
    EXPECT_EQ(clap_search_paths(), (std::vector<fs::path>{home_ / ".clap", "/usr/lib/clap", "/usr/local/lib/clap",
                                                          "/opt/a", "/opt/b", "synths"}));
}

TEST_F(PluginFolders, WithoutHomeTheHomeFoldersAreLeftOut) {
    // Unset and empty must act alike: joining an empty HOME with ".vst3" would give a relative
    // folder under the working directory.
    for (const std::optional<std::string>& home : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnv no_home("HOME", home);
        EXPECT_EQ(vst3_search_paths(), (std::vector<fs::path>{"/usr/lib/vst3", "/usr/local/lib/vst3", "synths"}));
        EXPECT_EQ(clap_search_paths(), (std::vector<fs::path>{"/usr/lib/clap", "/usr/local/lib/clap", "synths"}));
    }
}

// ---- walking one folder ----

TEST_F(PluginFolders, BundleFoldersAreListedWholeAndOtherFoldersSearchedAtAnyDepth) {
    const fs::path top = root_ / "plugins";
    make_bundle(top / "Foo.VST3");
    make_file(top / "Foo.VST3" / "Contents" / "Resources" / "Inner.vst3");  // inside a bundle: not listed
    make_file(top / "a" / "b" / "c" / "Deep.vst3");
    make_file(top / "Loose.Vst3");
    make_file(top / "Other.clap");  // not an accepted extension here
    make_file(top / "readme.txt");
    make_file(top / ".vst3");       // a hidden name without an extension
    make_file(top / "vst3");        // no extension at all

    std::vector<std::string> found{"kept"};
    // The accepted extension is given in lower case without its dot, and still matches .VST3 and
    // .Vst3.
    scan_plugin_folder(top, found, {"vst3"});
    // Folder iteration has no fixed order, so the new entries are sorted before comparing. The
    // first element stays put to show that the scan appends and does not clear. Upper-case letters
    // sort first, which puts a/b/c/Deep.vst3 last.
    std::sort(found.begin() + 1, found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"kept", (top / "Foo.VST3").string(), (top / "Loose.Vst3").string(),
                                               (top / "a/b/c/Deep.vst3").string()}));
}

TEST_F(PluginFolders, SeveralExtensionsAreAcceptedInOneWalk) {
    const fs::path top = root_ / "plugins";
    make_file(top / "One.clap");
    make_bundle(top / "Two.vst3");
    std::vector<std::string> found;
    scan_plugin_folder(top, found, {"vst3", "clap"});
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(top / "One.clap").string(), (top / "Two.vst3").string()}));
}

TEST_F(PluginFolders, MissingFolderAddsNothing) {
    std::vector<std::string> found{"kept"};
    scan_plugin_folder(root_ / "nowhere", found, {"vst3"});
    // An accepted extension on the starting path is not enough to list it; it has to exist.
    scan_plugin_folder(root_ / "nowhere.vst3", found, {"vst3"});
    EXPECT_EQ(found, std::vector<std::string>{"kept"});
}

TEST_F(PluginFolders, LinkBackToAnEnclosingFolderDoesNotLoopForever) {
    const fs::path top = root_ / "plugins";
    make_file(top / "sub" / "Only.vst3");
    // Following this link would find the same file again as sub/again/sub/Only.vst3, and so on
    // down; a single result shows that the walk does not go through it.
    fs::create_directory_symlink(top, top / "sub" / "again");
    std::vector<std::string> found;
    scan_plugin_folder(top, found, {"vst3"});
    EXPECT_EQ(found, std::vector<std::string>{(top / "sub" / "Only.vst3").string()});
}

TEST_F(PluginFolders, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
    const fs::path top = root_ / "plugins";
    // 0xFF can't occur in UTF-8, and 0xC3 needs a continuation byte, which the dot is not, so each
    // becomes one U+FFFD. The valid pair in the next name stays as it is. A replaced string no
    // longer spells the name on disk.
    make_file(top / "Bad\xFF\xC3.vst3");
    make_file(top / "Caf\xC3\xA9.vst3");
    std::vector<std::string> found;
    scan_plugin_folder(top, found, {"vst3"});
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(top / "Bad\xEF\xBF\xBD\xEF\xBF\xBD.vst3").string(),
                                               (top / "Caf\xC3\xA9.vst3").string()}));
}

// ---- the picker's list ----

TEST_F(PluginFolders, NothingInstalledGivesOnlyTheSampler) {
    // These four are the fixed system folders of both search lists. The fixture can't redirect
    // them, so the exact comparison below makes sense just when they are empty or absent.
    for (const char* system : {"/usr/lib/vst3", "/usr/local/lib/vst3", "/usr/lib/clap", "/usr/local/lib/clap"}) {
        if (folder_holds_anything(system)) GTEST_SKIP() << system << " holds plug-ins on this machine";
    }
    EXPECT_EQ(scan_plugins(), std::vector<PluginEntry>{quillsynth_plugin_entry()});
}

TEST_F(PluginFolders, ListHoldsSamplerThenBundledThenSystemEachSortedByName) {
    make_bundle(work_ / "synths" / "RippleSynth" / "RippleSynth.vst3");
    make_file(work_ / "synths" / "Lead.clap");
    make_bundle(home_ / ".vst3" / "Deep_Verb.vst3");
    make_bundle(home_ / ".vst3" / "beta.vst3");
    make_bundle(home_ / ".vst3" / "Alpha.vst3");
    make_file(home_ / ".clap" / "Pad_Box.clap");
    const fs::path extra = made(root_ / "extra-clap");
    make_file(extra / "Extra.clap");
    ScopedEnv clap_path("CLAP_PATH", extra.string());

    // Within a group both formats are mixed and sorted by shown name without regard to case:
    // Alpha, beta, Deep Verb, where an exact sort would put beta last. Underscores in file names
    // are shown as spaces, so Deep_Verb becomes "Deep Verb".
    EXPECT_EQ(own_entries(),
              (std::vector<PluginEntry>{
                  quillsynth_plugin_entry(),
                  clap_fallback_entry("synths/Lead.clap", "Lead (CLAP)", PluginSource::Bundled),
                  vst3_entry("synths/RippleSynth/RippleSynth.vst3", "RippleSynth", PluginSource::Bundled),
                  vst3_entry(home_ / ".vst3/Alpha.vst3", "Alpha", PluginSource::System),
                  vst3_entry(home_ / ".vst3/beta.vst3", "beta", PluginSource::System),
                  vst3_entry(home_ / ".vst3/Deep_Verb.vst3", "Deep Verb", PluginSource::System),
                  clap_fallback_entry(extra / "Extra.clap", "Extra (CLAP)", PluginSource::System),
                  clap_fallback_entry(home_ / ".clap/Pad_Box.clap", "Pad Box (CLAP)", PluginSource::System),
              }));
}

// Real modules are loaded and their plug-ins listed, each with its id; a
// file that is not a module still shows up under its own name.
TEST_F(PluginFolders, ClapFilesListTheirPluginsWithIds) {
    // copy_file does not create parent folders, so both must exist first.
    fs::create_directories(home_ / ".clap");
    fs::create_directories(work_ / "synths");
    fs::copy_file(VELMORA_TEST_SYNTH_CLAP, home_ / ".clap" / "Synth.clap");
    fs::copy_file(VELMORA_TEST_GAIN_CLAP, work_ / "synths" / "Gain.clap");
    make_file(home_ / ".clap" / "Broken.clap");
    const auto clap_entry = [](const fs::path& path, const char* name, const char* id, PluginSource source) {
        PluginEntry entry = clap_fallback_entry(path, name, source);
        entry.clap_id = id;
        return entry;
    };
    // A listed plug-in is named by its module, not its file: Synth.clap appears as
    // VelmoraTestSynth. Sorting uses that shown name, and Broken keeps its place among the others
    // although it failed to load.
    EXPECT_EQ(own_entries(),
              (std::vector<PluginEntry>{
                  quillsynth_plugin_entry(),
                  clap_entry("synths/Gain.clap", "VelmoraTestGain (CLAP)", "org.velmora.tests.gain", PluginSource::Bundled),
                  clap_fallback_entry(home_ / ".clap/Broken.clap", "Broken (CLAP)", PluginSource::System),
                  clap_entry(home_ / ".clap/Synth.clap", "VelmoraTestSynth (CLAP)", "org.velmora.tests.synth",
                             PluginSource::System),
              }));
}

TEST_F(PluginFolders, NamesEqualIgnoringCaseKeepThePathOrder) {
    // Sorted by exact name, "Same" would come before "same".
    make_bundle(home_ / ".vst3" / "b" / "Same.vst3");
    // Ignoring case the two names tie, so the path decides, and .vst3/a comes before .vst3/b.
    make_bundle(home_ / ".vst3" / "a" / "same.vst3");
    EXPECT_EQ(own_entries(), (std::vector<PluginEntry>{
                                 quillsynth_plugin_entry(),
                                 vst3_entry(home_ / ".vst3/a/same.vst3", "same", PluginSource::System),
                                 vst3_entry(home_ / ".vst3/b/Same.vst3", "Same", PluginSource::System),
                             }));
}

TEST_F(PluginFolders, FileReachedThroughTwoFoldersIsListedTwice) {
    make_file(home_ / ".clap" / "Twice.clap");
    // The home CLAP folder is now in the search list twice, and the scan does not merge what it
    // finds there.
    ScopedEnv clap_path("CLAP_PATH", (home_ / ".clap").string());
    const std::vector<PluginEntry> entries = own_entries();
    // The sampler is entry 0 and the two copies follow. The ASSERT stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], clap_fallback_entry(home_ / ".clap/Twice.clap", "Twice (CLAP)", PluginSource::System));
    EXPECT_EQ(entries[2], entries[1]);
}

// ---- origin of a path ----

TEST(PluginSourceOfPath, SynthsFolderIsFoundInEitherSeparatorAndAnyCase) {
    // Both functions judge the text alone; no such files are made. The folder must be a whole
    // component, so mysynths and synthsX don't match. The bare word "synths" counts, but
    // /opt/synths does not, since nothing follows the folder there.
    const struct {
        const char* path;
        bool in_synths;
        PluginSource source;
    } cases[] = {
        {"synths", true, PluginSource::Bundled},
        {"synths/A.vst3", true, PluginSource::Bundled},
        {"synths\\RippleSynth\\RippleSynth.vst3", true, PluginSource::Bundled},
        {"SYNTHS/A.vst3", true, PluginSource::Bundled},
        {"/home/user/Music/Synths/A.vst3", true, PluginSource::Bundled},
        {"D:\\Music\\Synths\\A.vst3", true, PluginSource::Bundled},
        {"./synths/A.vst3", true, PluginSource::Bundled},
        {"/home/user/mysynths/A.vst3", false, PluginSource::System},
        {"D:\\mysynths\\A.vst3", false, PluginSource::System},
        {"synthsX/A.vst3", false, PluginSource::System},
        {"synths.vst3", false, PluginSource::System},
        {"/opt/synths", false, PluginSource::System},
        {"", false, PluginSource::System},
        {"/usr/lib/vst3/Deep_Verb.vst3", false, PluginSource::System},
        {"native:quillsynth", false, PluginSource::Native},
        {"native:/synths/x", true, PluginSource::Native},  // "native:" is decided first
        {"NATIVE:quillsynth", false, PluginSource::System},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_synths_folder_path(c.path), c.in_synths) << c.path;
        EXPECT_EQ(plugin_source_of_path(c.path), c.source) << c.path;
    }
}

// ---- stored paths ----

std::optional<fs::path> executable_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

// Adds to the temporary folders a set of bundles that may be loaded, look-alikes outside the
// plug-in folders that may not, and links crossing that border in one case and staying within it
// in the other.
class StoredPluginPaths : public PluginFolders {
protected:
    void SetUp() override {
        make_bundle(work_ / "synths" / "RippleSynth" / "RippleSynth.vst3");
        make_bundle(home_ / ".vst3" / "Deep_Verb.vst3");
        make_file(home_ / ".clap" / "Pad.clap");
        make_bundle(root_ / "outside.vst3");
        // A second outside bundle, in the working directory, so that "outside.vst3" and
        // "synths/../outside.vst3" name something that exists. Without it those rows would be
        // refused merely as missing and would prove nothing about the folder check.
        make_bundle(work_ / "outside.vst3");
        // Shares its first letters with synths, which a plain comparison of path prefixes would
        // let through.
        make_bundle(work_ / "synthsX" / "Near.vst3");
        fs::create_directory_symlink(root_ / "outside.vst3", work_ / "synths" / "Evil.vst3");
        // The target lies in another allowed folder, so this link resolves, unlike the one above,
        // whose target is outside.
        fs::create_directory_symlink(work_ / "synths" / "RippleSynth" / "RippleSynth.vst3",
                                     home_ / ".vst3" / "Linked.vst3");
    }
};

TEST_F(StoredPluginPaths, OnlyPathsInsideThePluginFoldersResolve) {
    // A "native:" path passes on its prefix without any file behind it. Other paths must exist
    // and, once links and ".." are followed, lie below a plug-in folder; a file deep inside a
    // bundle qualifies, the plug-in folder itself does not.
    const struct {
        std::string path;
        bool resolves;
    } cases[] = {
        {"native:quillsynth", true},
        {"native:not-a-file", true},
        {"synths/RippleSynth/RippleSynth.vst3", true},
        {"synths\\RippleSynth\\RippleSynth.vst3", true},  // written by an older project file
        {"./synths/RippleSynth/RippleSynth.vst3", true},
        {(work_ / "synths/RippleSynth/RippleSynth.vst3").string(), true},
        {(work_ / "synths/RippleSynth/RippleSynth.vst3/Contents/x86_64-linux/RippleSynth.so").string(), true},
        {(home_ / ".vst3/Deep_Verb.vst3").string(), true},
        {(home_ / ".clap/Pad.clap").string(), true},
        {(home_ / ".vst3/Linked.vst3").string(), true},  // a link from one plug-in folder into another
        {"/bin/sh", false},
        {(root_ / "outside.vst3").string(), false},
        {"outside.vst3", false},                  // in the working directory, not in synths
        {"synths/../outside.vst3", false},
        {"synths/RippleSynth/../../outside.vst3", false},
        {"synths\\..\\outside.vst3", false},
        {"synths/Evil.vst3", false},              // a link inside synths that points outside
        {"synthsX/Near.vst3", false},
        {"synths", false},                        // the folder itself is no plug-in
        {"synths/", false},
        {(home_ / ".vst3").string(), false},
        {"", false},
        {"synths/Missing.vst3", false},
        {(root_ / "missing.vst3").string(), false},
        {"NATIVE:quillsynth", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_plugin_path(c.path), c.resolves) << c.path;
    }
}

TEST_F(StoredPluginPaths, LocationIsTheCanonicalFileThatWasChecked) {
    // Backslashes are read as separators and ".." is folded away before the result is given, so
    // the caller gets one absolute path whatever the spelling.
    EXPECT_EQ(resolve_plugin_location("synths\\RippleSynth\\..\\RippleSynth\\RippleSynth.vst3"),
              fs::canonical(work_ / "synths/RippleSynth/RippleSynth.vst3"));
    // The link's target is returned, not the link, so changing the link afterwards does not change
    // what this path names.
    EXPECT_EQ(resolve_plugin_location((home_ / ".vst3/Linked.vst3").string()),
              fs::canonical(work_ / "synths/RippleSynth/RippleSynth.vst3"));
    // No value here does not mean refused: resolve_plugin_path accepts the same text. A caller has
    // to tell native paths apart before asking for a location.
    EXPECT_EQ(resolve_plugin_location("native:quillsynth"), std::nullopt);
    EXPECT_EQ(resolve_plugin_location("synths/Evil.vst3"), std::nullopt);
}

TEST_F(StoredPluginPaths, SearchFoldersNamedByClapPathAreAllowedWhenAbsolute) {
    const fs::path extra = made(root_ / "extra-clap");
    make_file(extra / "Extra.clap");
    const std::string extra_file = (extra / "Extra.clap").string();
    // The same file is refused, then allowed, then refused again as CLAP_PATH changes, so the
    // allowed folders have to be worked out anew on each call and not kept from the first.
    EXPECT_FALSE(resolve_plugin_path(extra_file));
    {
        ScopedEnv clap_path("CLAP_PATH", extra.string());
        EXPECT_TRUE(resolve_plugin_path(extra_file));
    }
    // A relative folder names a different place depending on where the
    // program starts, so it allows nothing.
    ScopedEnv clap_path("CLAP_PATH", "../extra-clap");
    // From the working directory "../extra-clap" is the very folder allowed above, so the refusal
    // comes from the relative spelling and not from a wrong place.
    EXPECT_FALSE(resolve_plugin_path(extra_file));
    EXPECT_FALSE(resolve_plugin_path("../extra-clap/Extra.clap"));
}

TEST_F(StoredPluginPaths, ApplicationSynthsFolderBesideTheExecutableIsAllowed) {
    const std::optional<fs::path> exe_folder = executable_folder();
    ASSERT_TRUE(exe_folder);
    // The test binary itself exists below its folder, but not inside synths.
    EXPECT_FALSE(resolve_plugin_path(fs::read_symlink("/proc/self/exe").filename().string()));

    // This is a real folder next to the test binary, outside the temporary root, so the test needs
    // write access there and has to clean up after itself.
    const fs::path synths = *exe_folder / "synths";
    const bool synths_was_there = fs::exists(synths);
    // The process id keeps runs at the same time from sharing a bundle. The working directory's
    // own synths folder has no such name, so a match must come from beside the executable.
    const std::string name = "VelmoraResolveTest-" + std::to_string(::getpid()) + ".vst3";
    make_bundle(synths / name);
    // The answers are kept and checked after the cleanup, because the bundle must be present for
    // the lookups and gone for the last check.
    const bool found_relative = resolve_plugin_path("synths/" + name);
    const bool found_backslash = resolve_plugin_path("synths\\" + name);
    std::error_code ignored;
    fs::remove_all(synths / name, ignored);
    // Removed just when this test created it; fs::remove also leaves a folder that is not empty,
    // so another run's bundle stays.
    if (!synths_was_there) fs::remove(synths, ignored);

    EXPECT_TRUE(found_relative);
    EXPECT_TRUE(found_backslash);
    EXPECT_FALSE(resolve_plugin_path("synths/" + name));  // gone again
}

}  // namespace
}  // namespace velmora
