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
#include <vector>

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

// What a PCM WAV header states, whatever the file really holds.
struct WavClaims {
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 44100;
    std::uint16_t bits = 16;
    std::optional<std::uint32_t> data_bytes;  // none: the bytes really written
};

// A PCM WAV with the claimed header followed by `data` as given: a header
// may claim far more data, channels or rate than the file holds.
inline void write_claiming_wav(const std::filesystem::path& path, const WavClaims& claims,
                               const std::vector<std::uint8_t>& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const std::uint32_t data_bytes = claims.data_bytes.value_or(static_cast<std::uint32_t>(data.size()));
    const std::uint16_t block_align = static_cast<std::uint16_t>(claims.channels * (claims.bits / 8));
    out.write("RIFF", 4);
    u32(36u + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(claims.channels);
    u32(claims.sample_rate);
    u32(claims.sample_rate * block_align);
    u16(block_align);
    u16(claims.bits);
    out.write("data", 4);
    u32(data_bytes);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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
