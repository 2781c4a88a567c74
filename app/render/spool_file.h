#pragma once
// An anonymous file of float samples, written once in order and then read
// back once from the start: a render's whole mix kept on disk instead of in
// memory. It loses its name the moment it is made, so it never shows in the
// folder and vanishes with its last descriptor, whatever the outcome.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

class SpoolFile {
public:
    // Samples are buffered and read back in pieces of this many values.
    static constexpr std::size_t kPieceValues = 64 * 1024;

    // Makes the file in `folder`, so it takes room on the disk the output
    // goes to (a temporary folder may live in memory).
    static Result<SpoolFile> create(const std::filesystem::path& folder);

    SpoolFile(SpoolFile&& other) noexcept;
    SpoolFile& operator=(SpoolFile&& other) noexcept;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile();

    Result<void> append(std::span<const float> samples);

    // Hands every sample appended so far to `take`, in order, in pieces of
    // kPieceValues (the last one shorter). Stops at the first error.
    Result<void> replay(const std::function<Result<void>(std::span<const float>)>& take);

private:
    explicit SpoolFile(int fd);
    Result<void> flush();

    int fd_ = -1;
    std::vector<float> buffer_;
};

}  // namespace velmora
