/*
 * Measures how often neighbouring texts differ and finds blocks that repeat back to back,
 * comparing whole strings and copying none.
 */
#include "app/model/pattern_repeats.h"

#include <algorithm>

namespace velmora {

std::size_t count_pattern_changes(std::span<const std::string> texts, std::size_t start, std::size_t window) {
    if (start >= texts.size()) return 0;
    // A window past the end ends with the texts.
    const std::size_t end = window > texts.size() - start ? texts.size() : start + window;
    std::size_t changes = 0;
    for (std::size_t i = start + 1; i < end; ++i) {
        if (texts[i] != texts[i - 1]) ++changes;
    }
    return changes;
}

std::optional<PatternRepeat> find_repeating_pattern(std::span<const std::string> texts, std::size_t start) {
    if (start >= texts.size()) return std::nullopt;
    const std::size_t room = texts.size() - start;
    // Longer periods win: sixteen equal texts give period 8, run 16, while five give period 2, run
    // 4.
    for (const std::size_t period : {std::size_t{8}, std::size_t{4}, std::size_t{2}, std::size_t{1}}) {
        if (2 * period > room) continue;
        const auto block = texts.subspan(start, period);
        std::size_t run = period;
        while (run + period <= room && std::ranges::equal(texts.subspan(start + run, period), block)) run += period;
        if (run >= 2 * period) return PatternRepeat{period, run};
    }
    return std::nullopt;
}

}  // namespace velmora
