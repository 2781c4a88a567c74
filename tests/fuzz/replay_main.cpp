// Runs a fuzz target's entry point over every file of the folders (or the
// files) it is given, so that CTest replays the seed corpus in every build,
// without the fuzzing engine that only clang provides. Under the sanitizer
// build the replay runs with AddressSanitizer like every other test.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path& path) {
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : inputs_of(argv[i])) {
            std::ifstream in(input, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", input.c_str());
                return 1;
            }
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Named before it runs: a crash then shows which input caused it.
            std::printf("%s\n", input.c_str());
            std::fflush(stdout);
            // The engine never hands over a null pointer, not even for an empty input.
            static const std::uint8_t empty = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu input(s)\n", replayed);
    // A missing or empty corpus would otherwise pass without testing anything.
    return replayed == 0 ? 1 : 0;
}
