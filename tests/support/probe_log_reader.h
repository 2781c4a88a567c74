#pragma once
// Reading back a probe plug-in's call log: one line per call, the call's
// name first.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora::testing {

// The call names of the log, in order.
inline std::vector<std::string> probe_calls(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) calls.push_back(line.substr(0, line.find(' ')));
    return calls;
}

// Where `call` first appears at or after `from`; calls.size() when it does not.
inline std::size_t position_of(const std::vector<std::string>& calls, const std::string& call, std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i] == call) return i;
    }
    return calls.size();
}

}  // namespace velmora::testing
