#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/core/file_io.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() : path(fs::temp_directory_path() / ("velmora-file-io-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

TEST(FileIo, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    Folder folder;
    const fs::path file = folder.path / "project.json";
    ASSERT_TRUE(write_file_atomically(file, std::string_view("old contents, longer")).ok());
    ASSERT_TRUE(write_file_atomically(file, std::string_view("new")).ok());
    const auto bytes = read_whole_file(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST(FileIo, AtomicWriteThroughALinkKeepsTheLink) {
    Folder folder;
    const fs::path real = folder.path / "real.json";
    const fs::path link = folder.path / "link.json";
    ASSERT_TRUE(write_file_atomically(real, std::string_view("old")).ok());
    fs::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomically(link, std::string_view("new")).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    const auto bytes = read_whole_file(real);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new");
}

TEST(FileIo, FailuresCarryTheSystemText) {
    Folder folder;
    const auto missing = read_whole_file(folder.path / "nothing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
    const auto no_folder = write_file_atomically(folder.path / "a" / "b.json", std::string_view("x"));
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error(), "No such file or directory");
}

}  // namespace
}  // namespace velmora
