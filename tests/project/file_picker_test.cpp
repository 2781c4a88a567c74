// The desktop file picker runs zenity: here a stand-in script first on PATH
// records the arguments it was given and prints the answer a test chose.

#include "app/shell/file_picker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_text;

// Characters that would do something if a name ever reached a shell.
constexpr const char* kAwkwardName = "/tmp/My Songs/a'b\"c $(touch pwned) `touch pwned2`; x|y & *.mid";

const fs::path& made(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
}

class DesktopFilePicker : public ::testing::Test {
protected:
    // A zenity that writes its arguments (NUL-separated) to a file, prints
    // `output` and exits with `exit_code`.
    void install_zenity(const std::string& output, int exit_code) {
        write_text(temp / "answer", output);
        write_text(temp / "bin/zenity", "#!/bin/sh\n"
                                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                                            (temp / "argv").string() + "'\n/bin/cat '" +
                                            (temp / "answer").string() + "'\nexit " + std::to_string(exit_code) +
                                            "\n");
        fs::permissions(temp / "bin/zenity", fs::perms::owner_all);
    }

    std::vector<std::string> arguments() const {
        std::vector<std::string> list;
        const std::string text = read_text(temp / "argv");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
            list.push_back(text.substr(start, end - start));
        }
        return list;
    }

    bool shell_ran_something() const { return fs::exists(temp / "work/pwned") || fs::exists(temp / "work/pwned2"); }

    TempFolder temp;
    ScopedEnv path{"PATH", made(temp / "bin").string()};
    ScopedCwd cwd{made(temp / "work")};
    std::shared_ptr<FilePicker> picker = make_desktop_file_picker();
};

TEST_F(DesktopFilePicker, EachQuestionPassesItsOwnArguments) {
    const FileFilter midi{"MIDI", {"mid", "midi"}};
    install_zenity("/songs/Beat\n", 0);

    EXPECT_EQ(picker->pick_folder(), "/songs/Beat");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--directory"}));

    EXPECT_EQ(picker->pick_open_file(midi), "/songs/Beat");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--file-filter=MIDI | *.mid *.midi"}));

    EXPECT_EQ(picker->pick_save_file(midi, "export.mid"), "/songs/Beat");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                     "--filename=export.mid", "--file-filter=MIDI | *.mid *.midi"}));

    // A filter without extensions filters nothing and is left out.
    EXPECT_EQ(picker->pick_open_file(FileFilter{"Any", {}}), "/songs/Beat");
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection"}));
}

TEST_F(DesktopFilePicker, NamesWithSpacesAndShellCharactersPassUnchanged) {
    install_zenity(std::string(kAwkwardName) + "\n", 0);
    EXPECT_EQ(picker->pick_save_file(FileFilter{"MIDI", {"mid"}}, kAwkwardName), kAwkwardName);
    EXPECT_EQ(arguments().at(3), std::string("--filename=") + kAwkwardName);
    EXPECT_FALSE(shell_ran_something());

    // Only the one line end zenity adds is removed.
    install_zenity("/songs/ends with space \n", 0);
    EXPECT_EQ(picker->pick_folder(), "/songs/ends with space ");
    install_zenity("/songs/no line end", 0);
    EXPECT_EQ(picker->pick_folder(), "/songs/no line end");
}

TEST_F(DesktopFilePicker, AnythingButAnAnswerWithSuccessIsCancelled) {
    install_zenity("/songs/Beat\n", 1);  // the user pressed Cancel
    EXPECT_EQ(picker->pick_folder(), std::nullopt);
    install_zenity("\n", 0);
    EXPECT_EQ(picker->pick_folder(), std::nullopt);
    install_zenity("", 0);
    EXPECT_EQ(picker->pick_folder(), std::nullopt);
    install_zenity("/songs/Beat\n", 5);  // zenity's timeout
    EXPECT_EQ(picker->pick_folder(), std::nullopt);
}

TEST_F(DesktopFilePicker, MissingZenityIsCancelled) {
    // PATH holds only the empty bin folder.
    EXPECT_EQ(picker->pick_folder(), std::nullopt);
    EXPECT_EQ(picker->pick_save_file(FileFilter{"MIDI", {"mid"}}, "export.mid"), std::nullopt);
}

}  // namespace
}  // namespace velmora
