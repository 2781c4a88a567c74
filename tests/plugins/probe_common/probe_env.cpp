#include "probe_env.h"

#include <cstdlib>

namespace velmora::probe {

bool failure_enabled(std::string_view word) {
    const char* value = std::getenv("VELMORA_PROBE_FAIL");
    if (value == nullptr) return false;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == word) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

bool instrument_kind() {
    const char* value = std::getenv("VELMORA_PROBE_KIND");
    return value != nullptr && std::string_view(value) == "instrument";
}

}  // namespace velmora::probe
