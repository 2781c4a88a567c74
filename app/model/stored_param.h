#pragma once
// One stored parameter of a plug-in: its name, its identifier and its value,
// kept with a track for its instrument and for each of its effects.
//
// A project file holds the three parts as lists paired by position, and a
// file written elsewhere may hold lists of different lengths. A part is
// missing exactly where its list ended early; readers pair only the parts
// that are there, as pairing the lists by position stops at the shorter
// one. Every stored parameter made here has all three parts, or a name alone
// (a fallback name list).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct StoredParam {
    std::optional<std::string> name;
    std::optional<std::uint32_t> id;
    std::optional<float> value;

    bool operator==(const StoredParam&) const = default;
};

// Names without ids or values, as a track holds before its instrument's own
// list has been read.
std::vector<StoredParam> params_named(const std::vector<std::string>& names);

// How many stored parameters have an id, and how many a value.
std::size_t count_ids(const std::vector<StoredParam>& params);
std::size_t count_values(const std::vector<StoredParam>& params);

// Gives the values the length of the ids: every parameter with an id gets a
// value (0 where it had none), and a value without an id is dropped.
void fit_values_to_ids(std::vector<StoredParam>& params);

}  // namespace velmora
