#include "app/model/path_texts.h"


namespace velmora {

namespace {

constexpr std::string_view kVerbatimPrefix = R"(\\?\)";

// Lexically normal form without a trailing separator, so "a/b/" and "a/b"
// compare equal while "/" stays the root.
std::filesystem::path comparable_form(const std::filesystem::path& path) {
    std::filesystem::path normal = std::filesystem::path(strip_verbatim_prefix(path)).lexically_normal();
    if (!normal.empty() && !normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace

std::string strip_verbatim_prefix(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.starts_with(kVerbatimPrefix)) return text.substr(kVerbatimPrefix.size());
    return text;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return comparable_form(a).native() == comparable_form(b).native();
}

}  // namespace velmora
