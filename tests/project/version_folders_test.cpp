// Numbered version folders: reading the number off a folder name, and finding
// the next free number.

#include "app/project/version_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The name is split only when everything after its last " v" is digits and the number fits in 32
// bits. Otherwise the whole name comes back unchanged with no number. Only the one space before
// the v goes with the suffix, so "Beat  v3" with two spaces leaves "Beat " with one.
TEST(SplitVersionSuffix, TakesOnlyDigitsAfterTheLastSpaceV) {
    struct Case {
        const char* name;
        VersionSuffix expected;
    };
    // 4294967295 is the largest 32-bit number and is still split off; one more and the digits
    // count as part of the name.
    const Case cases[] = {
        {"Beat v12", {"Beat", 12}},
        {"Beat v", {"Beat v", std::nullopt}},
        {"Beat v1a", {"Beat v1a", std::nullopt}},
        {"Beat v 2", {"Beat v 2", std::nullopt}},
        {"Beat v99999999999", {"Beat v99999999999", std::nullopt}},
        {"Beat v4294967295", {"Beat", 4294967295u}},
        {"Beat v4294967296", {"Beat v4294967296", std::nullopt}},
        {"Beat v007", {"Beat", 7}},
        {"Beat  v3", {"Beat ", 3}},
        {"v2", {"v2", std::nullopt}},
        {"My v2 Song v3", {"My v2 Song", 3}},
        {"Beat V2", {"Beat V2", std::nullopt}},
        {"Beat v-2", {"Beat v-2", std::nullopt}},
        {"Beat v+2", {"Beat v+2", std::nullopt}},
        {"", {"", std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_version_suffix(c.name), c.expected) << c.name;
}

TEST(NextVersionFolder, TriesTheFirstNumberWhateverItIsThenCountsUpToTheLimit) {
    TempFolder temp;
    // v9999 versions as v10000: the limit only stops counting past a taken one.
    EXPECT_EQ(*next_version_folder(temp.path(), "Song", 10000), temp / "Song v10000");

    fs::create_directories(temp / "Song v10000");
    auto past_limit = next_version_folder(temp.path(), "Song", 10000);
    ASSERT_FALSE(past_limit.ok());
    EXPECT_EQ(past_limit.error(), "No available version number");

    fs::create_directories(temp / "Song v2");
    testing::write_text(temp / "Song v3", "a file counts as taken");
    // Number 2 is taken by a folder and 3 by a plain file, so 4 is next. The limit itself may
    // still be used.
    EXPECT_EQ(*next_version_folder(temp.path(), "Song", 2, 4), temp / "Song v4");
    fs::create_directories(temp / "Song v4");
    EXPECT_FALSE(next_version_folder(temp.path(), "Song", 2, 4).ok());
}

// Start and limit are both the largest 32-bit number and its folder exists. Adding one would wrap
// to 0, which is below the limit again, so the search has to stop before it increments.
TEST(NextVersionFolder, StopsAtTheLargestNumberInsteadOfLoopingForever) {
    TempFolder temp;
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    fs::create_directories(temp / "Song v4294967295");
    auto result = next_version_folder(temp.path(), "Song", largest, largest);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No available version number");
}

}  // namespace
}  // namespace velmora
