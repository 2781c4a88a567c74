#pragma once
// What the Project Info and Metadata windows record while they draw; the
// project changes only when these are carried out, after drawing.

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/project.h"

namespace velmora {

// The key row's new key (none: unknown) and mode.
struct ProjectKeyChoice {
    std::optional<std::uint8_t> key;
    bool minor = false;
    bool operator==(const ProjectKeyChoice&) const = default;
};

// A Metadata field's new text.
struct MetadataEdit {
    std::string ProjectState::*field = nullptr;
    std::string text;
    bool operator==(const MetadataEdit&) const = default;
};

}  // namespace velmora
