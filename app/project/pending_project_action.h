#pragma once
// A command that replaces the open project, kept until it may run: at once
// when the project has no unsaved changes, else after the Unsaved Changes
// prompt lets it.

#include <string>

namespace velmora {

struct PendingProjectAction {
    enum class Kind { NewProject, OpenDialog, OpenPath, ImportMidi, LoadTemplate };

    Kind kind = Kind::NewProject;
    std::string path;  // the folder of OpenPath, the template of LoadTemplate

    static PendingProjectAction new_project() { return {Kind::NewProject, {}}; }
    static PendingProjectAction open_dialog() { return {Kind::OpenDialog, {}}; }
    static PendingProjectAction open_path(std::string folder) { return {Kind::OpenPath, std::move(folder)}; }
    static PendingProjectAction import_midi() { return {Kind::ImportMidi, {}}; }
    static PendingProjectAction load_template(std::string path) { return {Kind::LoadTemplate, std::move(path)}; }

    bool operator==(const PendingProjectAction&) const = default;
};

}  // namespace velmora
