#pragma once
// Reading back a probe plug-in's call log: one line per call, the call's
// name first.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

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

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string first_word(const std::string& line) { return line.substr(0, line.find(' ')); }

// A test that drives a probe plug-in by hand: the log goes to a fresh file,
// and no failure switch or kind is left over from the environment.
class ProbeLogTest : public ::testing::Test {
protected:
    std::vector<std::string> log_lines() const { return split_lines(read_text(log_path_)); }

    // The last line whose first word is `call`.
    std::string last_line(const std::string& call) const {
        std::string found;
        for (const std::string& line : log_lines()) {
            if (first_word(line) == call) found = line;
        }
        return found;
    }

    TempFolder folder_;
    std::string log_path_ = (folder_ / "probe.log").string();
    ScopedEnv log_env_{"VELMORA_PROBE_LOG", log_path_};
    ScopedEnv fail_env_{"VELMORA_PROBE_FAIL", std::nullopt};
    ScopedEnv kind_env_{"VELMORA_PROBE_KIND", std::nullopt};
};

}  // namespace velmora::testing
