#pragma once
// Files a hostile or careless user may hand us in place of a project's
// files: a FIFO (an open for reading waits for a writer), a link to an
// endless device, a huge file that takes no disk. And a way to run code that
// might block forever without blocking the test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "shell/child_process.h"

namespace velmora::testing {

inline void make_fifo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    if (::mkfifo(path.c_str(), 0644) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
}

inline void link_to_dev_zero(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::create_symlink("/dev/zero", path);
}

// A regular file of `bytes` zeros that occupies no disk.
inline void make_sparse_file(const std::filesystem::path& path, std::uint64_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::resize_file((std::ofstream(path), path), bytes);
}

// `body` run in a child process; its exit code is 0 when the body returns
// true. None when the child is still running after `limit` (it is killed).
inline std::optional<ChildOutcome> run_in_child_within(const std::filesystem::path& cwd,
                                                       const std::function<bool()>& body,
                                                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    ChildProcess child(cwd, [&] { ::_exit(body() ? 0 : 1); });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (child.running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ChildOutcome{child.wait(), child.stderr_text()};
}

}  // namespace velmora::testing
