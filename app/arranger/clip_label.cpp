#include "app/arranger/clip_label.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Byte offset of the end of each character: ends[k] is the length of the
// first k + 1 characters.
std::vector<std::size_t> character_ends(std::string_view text) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto next = i + 1;
        const bool continuation_follows =
            next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0u) == 0x80u;
        if (!continuation_follows) ends.push_back(next);
    }
    return ends;
}

}  // namespace

std::string fit_clip_label(std::string_view text, float width, const LabelWidthFn& measure) {
    const float space = std::max(width - 10.0f, 4.0f);
    if (text.size() < 2 || measure(text) <= space) return std::string(text);
    const std::vector<std::size_t> ends = character_ends(text);
    if (ends.size() < 2) return std::string(text);

    // Widths of prefixes grow with their length, so the longest prefix that
    // fits is found by halving; a long name costs a few measurements, not
    // one per character.
    std::size_t lo = 1;  // characters kept at the least
    std::size_t hi = ends.size() - 1;  // the whole text did not fit
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (measure(text.substr(0, ends[mid - 1])) <= space) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    std::size_t kept = lo;
    if (kept > 3) kept -= 3;
    std::string out(text.substr(0, ends[kept - 1]));
    out += "...";
    return out;
}

}  // namespace velmora
