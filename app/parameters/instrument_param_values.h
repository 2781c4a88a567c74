#pragma once
// The stored instrument parameters as the parameter list edits them: row
// values, the program parameter and its General MIDI choice, randomised
// values. Free functions on the stored list, without the application.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/stored_param.h"

namespace velmora {

// The largest u32: the id a row without one reports as edited.
inline constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;

// How many rows the list shows: the parameters that have a name.
std::size_t named_param_count(const std::vector<StoredParam>& params);

// Gives every named parameter a value (0 where it had none) and none to the
// others; parameters left with no part at all are dropped from the end.
// True when anything changed.
bool fit_values_to_names(std::vector<StoredParam>& params);

// The name, lower-cased, contains "program" or "preset".
bool is_program_param_name(std::string_view name);

// The first named parameter that names a program.
std::optional<std::size_t> program_param_row(const std::vector<StoredParam>& params);

// value x 127 rounded (halves away from zero), clamped to 0..127; a value
// that is not a number gives 0.
std::uint8_t program_from_value(float value);
float value_from_program(std::uint8_t program);

// "{:03} {}" with the program plus one and its General MIDI name.
std::string program_label(std::uint8_t program);

// value x 127 rounded, clamped to 0..127, for a MIDI controller.
std::uint8_t controller_value(float value);

// `count` values from 0 to 1 out of a 64-bit xorshift (13, 7, 17) seeded
// with `seed`.
std::vector<float> xorshift_values(std::uint64_t seed, std::size_t count);

// The seed Randomize takes: nanoseconds since the epoch (low 64 bits), or
// 0x12345678 for a clock before the epoch.
std::uint64_t randomize_seed();

}  // namespace velmora
