#pragma once
// Project templates: project folders kept in assets/templates that start a
// new, unsaved project.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct TemplateEntry {
    std::string display_name;  // the folder name, "_" shown as a blank
    std::string path;

    bool operator==(const TemplateEntry&) const = default;
};

// <working directory>/assets/templates, else the same beside the executable.
std::optional<std::filesystem::path> templates_folder();

// Every folder of the templates folder that holds a "project.json", sorted by
// display name (byte order).
std::vector<TemplateEntry> list_templates();

}  // namespace velmora
