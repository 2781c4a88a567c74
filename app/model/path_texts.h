#pragma once
// One text form and one equality for stored and compared folder paths.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// The path as text without a leading "\\?\" (which Linux paths never carry,
// but texts written elsewhere may). The bytes are otherwise kept as they are:
// a Linux file name need not be UTF-8, and changing it would name another
// file.
std::string strip_verbatim_prefix(const std::filesystem::path& path);

// Both name the same folder: equal after removing the prefix and normalising
// lexically ("a/./b/" is "a/b", a trailing separator does not count). Linux
// paths are case-sensitive, so letter case is not folded.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velmora
