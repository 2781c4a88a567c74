#pragma once
// What the fuzz targets share: the input handed over as a file, for readers
// that take a path, and the check that stops a run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace velmora::fuzzing {

// A failed write is the harness's fault, never the reader's: stop loudly.
inline void write_input_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) std::abort();
}

// Stops the run when a property the fuzzer checks does not hold.
inline void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace velmora::fuzzing
