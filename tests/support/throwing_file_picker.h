#pragma once
// A file picker that runs out of memory whenever it is asked: a command that
// asks it throws std::bad_alloc from deep inside, as a real command can.

#include <new>

#include "app/shell/file_picker.h"

namespace velmora::testing {

class ThrowingFilePicker final : public FilePicker {
public:
    int questions = 0;

    std::optional<std::string> pick_folder() override { return out_of_memory(); }
    std::optional<std::string> pick_open_file(const FileFilter&) override { return out_of_memory(); }
    std::optional<std::string> pick_save_file(const FileFilter&, std::string_view) override { return out_of_memory(); }

private:
    std::optional<std::string> out_of_memory() {
        ++questions;
        throw std::bad_alloc();
    }
};

}  // namespace velmora::testing
