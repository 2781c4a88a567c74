#pragma once
// Repeats in a sequence of texts (one text per bar, say): how often it
// changes within a window, and the shortest block that repeats from a start.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace velmora {

// The number of indices i with start + 1 <= i < min(start + window, size)
// where texts[i] differs from texts[i - 1].
std::size_t count_pattern_changes(std::span<const std::string> texts, std::size_t start, std::size_t window);

struct PatternRepeat {
    std::size_t period = 0;
    std::size_t run = 0;  // from start to the end of the last matching block
};

// Periods 8, 4, 2 and 1 in that order: the first whose block at `start` is
// followed by at least one equal block; the run goes on while whole
// following blocks match. None when no period repeats.
std::optional<PatternRepeat> find_repeating_pattern(std::span<const std::string> texts, std::size_t start);

}  // namespace velmora
