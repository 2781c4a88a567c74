#include <gtest/gtest.h>

#include "app/model/name_color.h"

namespace velmora {
namespace {

TEST(ColorFromName, IsTheLowBytesOfTheNamesHash) {
    EXPECT_EQ(color_from_name(""), (std::array<std::uint8_t, 3>{28, 157, 197}));
    EXPECT_EQ(color_from_name("a"), (std::array<std::uint8_t, 3>{12, 41, 44}));
    // The UTF-8 bytes of a name hash as unsigned bytes (char is signed here).
    EXPECT_EQ(color_from_name("\xC3\xA9"), (std::array<std::uint8_t, 3>{157, 232, 193}));
}

}  // namespace
}  // namespace velmora
