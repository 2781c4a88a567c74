#pragma once
// The system's file and folder choosers. Commands ask through this one
// interface, so tests hand in their answers and the desktop shows a dialog.
// Every call blocks until the user answers; none means cancelled.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct FileFilter {
    std::string name;                     // "MIDI"
    std::vector<std::string> extensions;  // without the dot: "mid", "midi"
};

class FilePicker {
public:
    virtual ~FilePicker() = default;

    virtual std::optional<std::string> pick_folder() = 0;
    virtual std::optional<std::string> pick_open_file(const FileFilter& filter) = 0;
    virtual std::optional<std::string> pick_save_file(const FileFilter& filter, std::string_view default_name) = 0;
};

// The desktop's choosers.
std::shared_ptr<FilePicker> make_desktop_file_picker();

}  // namespace velmora
