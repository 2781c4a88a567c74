#pragma once
// What kind of build this program is, as the About window names it.

#include <string>
#include <string_view>

namespace velmora {

// "debug" for a Debug build, "release" for a Release build, and the other
// optimised kinds by what they add; the name is read as CMake reads it,
// ignoring case. An unknown kind is shown as it was given.
std::string build_type_label(std::string_view cmake_build_type);

// The label of the build type this program was compiled with.
std::string_view this_build_type_label();

}  // namespace velmora
