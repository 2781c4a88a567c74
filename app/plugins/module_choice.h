#pragma once
// Choosing a plug-in's module file when its bundle folder holds several: the
// one named like the bundle wins, then the newest, then the one found later.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Whole seconds since 1970 of the file's last change; 0 when unknown.
std::int64_t file_modified_seconds(const std::filesystem::path& path);

// Logs "<format> resolved binary: <path> (size=… modified_unix=…)" on
// `log_name`, or without the parenthesis when the file cannot be examined.
void log_resolved_module(std::string_view log_name, std::string_view format, const std::filesystem::path& binary);

class ModuleChoice {
public:
    // `bundle` is the folder the modules were found under.
    explicit ModuleChoice(const std::filesystem::path& bundle);

    void consider(const std::filesystem::path& candidate);

    const std::optional<std::filesystem::path>& chosen() const { return chosen_; }
    std::size_t candidates() const { return candidates_; }

private:
    std::optional<std::string> bundle_name_;  // lower-cased; none when not UTF-8
    std::optional<std::filesystem::path> chosen_;
    bool chosen_matches_ = false;
    std::int64_t chosen_time_ = 0;
    std::size_t candidates_ = 0;
};

}  // namespace velmora
