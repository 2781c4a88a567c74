#pragma once
// A file picker whose answers a test queues in advance, and which records
// every question it was asked. An empty queue answers "cancelled".

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/file_picker.h"

namespace velmora::testing {

class ScriptedFilePicker final : public FilePicker {
public:
    enum class Kind { Folder, OpenFile, SaveFile };

    struct Question {
        Kind kind = Kind::Folder;
        std::string filter_name;
        std::vector<std::string> extensions;
        std::string default_name;
    };

    // The next question gets `answer`; none is a cancelled picker.
    void queue(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }

    const std::vector<Question>& questions() const { return questions_; }

    std::optional<std::string> pick_folder() override { return answer({Kind::Folder, {}, {}, {}}); }

    std::optional<std::string> pick_open_file(const FileFilter& filter) override {
        return answer({Kind::OpenFile, filter.name, filter.extensions, {}});
    }

    std::optional<std::string> pick_save_file(const FileFilter& filter, std::string_view default_name) override {
        return answer({Kind::SaveFile, filter.name, filter.extensions, std::string(default_name)});
    }

private:
    std::optional<std::string> answer(Question question) {
        questions_.push_back(std::move(question));
        if (answers_.empty()) return std::nullopt;
        std::optional<std::string> next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }

    std::deque<std::optional<std::string>> answers_;
    std::vector<Question> questions_;
};

}  // namespace velmora::testing
