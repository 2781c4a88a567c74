#pragma once
// Code run in a forked child process (a crash must not take the test with
// it), with its own working directory and its standard error kept in a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace velmora::testing {

class ChildProcess {
public:
    // `body` runs in the child with `cwd` as working directory; the child
    // ends with exit code 0 when it returns.
    ChildProcess(const std::filesystem::path& cwd, const std::function<void()>& body) {
        const std::string stderr_path = stderr_file().string();
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int err = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0 || ::dup2(err, STDERR_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        body();
        ::_exit(0);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The wait status (as waitpid gives it).
    int wait() {
        if (!status_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
        }
        return *status_;
    }
    bool running() {
        if (status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    void send(int signal_number) { ::kill(pid_, signal_number); }
    std::string stderr_text() const { return read_text(stderr_file()); }

private:
    std::filesystem::path stderr_file() const { return output_ / "stderr.txt"; }

    TempFolder output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ChildOutcome {
    int wait_status = 0;
    std::string stderr_text;

    bool exited_with(int code) const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code; }
    bool killed_by(int signal_number) const {
        return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number;
    }
};

inline ChildOutcome run_in_child(const std::filesystem::path& cwd, const std::function<void()>& body) {
    ChildProcess child(cwd, body);
    const int status = child.wait();
    return {status, child.stderr_text()};
}

// Makes `folder` a runtime root of its own. The executable settles in the
// first runtime root among its working directory and its own folder and
// their parents, and the source tree it was built from is one (the build
// writes the sample kits into its assets): a test that started it elsewhere
// would find its relative paths resolved inside the source tree.
inline void make_runtime_root(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "assets" / "sample_kits");
}

// An environment change for a started executable: a value of none unsets.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

// The body of a child that becomes `executable` with `args` after it.
inline std::function<void()> exec_body(const std::string& executable, std::vector<std::string> args,
                                       std::vector<EnvChange> env) {
    return [executable, args = std::move(args), env = std::move(env)] {
        for (const auto& [name, value] : env) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(executable.c_str(), argv.data());
        ::_exit(127);
    };
}

}  // namespace velmora::testing
