/*
 * Answers the test switches from environment variables, read afresh on each query, so a change
 * takes effect at the next call. The two word-list queries share listed_in, while the kind is
 * compared as a whole value.
 */
#include "probe_env.h"

#include <cstdlib>

namespace velmora::probe {

namespace {

// True when `word` is one of the comma-separated words of the variable.
bool listed_in(const char* variable, std::string_view word) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return false;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // Whole words are compared, so "processing" in the list does not switch on "process".
        if (item == word) return true;
        // Must come before the step below: npos + 1 wraps to 0, and the loop would repeat the last
        // word forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool failure_enabled(std::string_view word) { return listed_in("VELMORA_PROBE_FAIL", word); }

bool view_switch(std::string_view word) { return listed_in("VELMORA_PROBE_VIEW", word); }

bool instrument_kind() {
    const char* value = std::getenv("VELMORA_PROBE_KIND");
    return value != nullptr && std::string_view(value) == "instrument";
}

}  // namespace velmora::probe
