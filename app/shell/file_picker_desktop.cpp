// The desktop's choosers: zenity, started with an argument vector (never
// through a shell, so no file name or filter is ever read as a command), its
// answer read from a pipe on its standard output.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/shell/file_picker.h"

extern char** environ;

namespace velmora {

namespace {

constexpr const char* kPickerProgram = "zenity";

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return text;
        }
    }
}

// The exit status of the child, or -1 when it cannot be had.
int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program and returns the line it printed when it exits with 0;
// anything else (a cancel, a missing program, a failed start) is none.
std::optional<std::string> run_picker(const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Descriptor read_end(ends[0]);
    Descriptor write_end(ends[1]);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;

    // Only the child may hold the write end, or the read never ends.
    write_end.reset();
    std::string answer = read_all(read_end.get());
    if (wait_for(child) != 0) return std::nullopt;

    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.empty()) return std::nullopt;
    return answer;
}

// "--file-filter=MIDI | *.mid *.midi"; none without extensions.
std::optional<std::string> filter_argument(const FileFilter& filter) {
    if (filter.extensions.empty()) return std::nullopt;
    std::string argument = "--file-filter=" + filter.name + " |";
    for (const std::string& extension : filter.extensions) argument += " *." + extension;
    return argument;
}

class ZenityFilePicker final : public FilePicker {
public:
    std::optional<std::string> pick_folder() override {
        return run_picker({kPickerProgram, "--file-selection", "--directory"});
    }

    std::optional<std::string> pick_open_file(const FileFilter& filter) override {
        std::vector<std::string> arguments{kPickerProgram, "--file-selection"};
        if (auto argument = filter_argument(filter)) arguments.push_back(std::move(*argument));
        return run_picker(arguments);
    }

    std::optional<std::string> pick_save_file(const FileFilter& filter, std::string_view default_name) override {
        std::vector<std::string> arguments{kPickerProgram, "--file-selection", "--save", "--confirm-overwrite",
                                           "--filename=" + std::string(default_name)};
        if (auto argument = filter_argument(filter)) arguments.push_back(std::move(*argument));
        return run_picker(arguments);
    }
};

}  // namespace

std::shared_ptr<FilePicker> make_desktop_file_picker() { return std::make_shared<ZenityFilePicker>(); }

}  // namespace velmora
