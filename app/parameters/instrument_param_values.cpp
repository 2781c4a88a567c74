/*
 * Works on a stored parameter list and on plain numbers, without application state. Parameter
 * values run from 0 to 1 while programs and controllers run from 0 to 127, and the conversions
 * here go between the two scales. The list functions rest on one rule: a parameter with a name is
 * a visible row and has a value, one without a name has none.
 */
#include "app/parameters/instrument_param_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <spdlog/fmt/fmt.h>

#include "app/core/text.h"
#include "app/model/track_labels.h"

namespace velmora {

std::size_t named_param_count(const std::vector<StoredParam>& params) {
    return static_cast<std::size_t>(
        std::count_if(params.begin(), params.end(), [](const StoredParam& param) { return param.name.has_value(); }));
}

bool fit_values_to_names(std::vector<StoredParam>& params) {
    const std::vector<StoredParam> before = params;
    // Values are cleared before the end is trimmed, because clearing can leave an entry empty. A
    // named A without a value followed by a lone 0.5 becomes just A with 0. An unnamed entry with
    // an id stays, and so does whatever stands before it.
    for (StoredParam& param : params) {
        param.value = param.name ? std::optional<float>(param.value.value_or(0.0f)) : std::nullopt;
    }
    while (!params.empty() && !params.back().name && !params.back().id && !params.back().value) params.pop_back();
    return params != before;
}

bool is_program_param_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return lower.find("program") != std::string::npos || lower.find("preset") != std::string::npos;
}

std::optional<std::size_t> program_param_row(const std::vector<StoredParam>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].name && is_program_param_name(*params[i].name)) return i;
    }
    return std::nullopt;
}

std::uint8_t controller_value(float value) {
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(value * 127.0f), 0.0f, 127.0f));
}

std::uint8_t program_from_value(float value) { return controller_value(value); }

float value_from_program(std::uint8_t program) {
    // Program 40 becomes about 0.315, and controller_value rounds that back to 40, so a chosen
    // program reads back as itself.
    return std::clamp(static_cast<float>(program) / 127.0f, 0.0f, 1.0f);
}

std::string program_label(std::uint8_t program) {
    return fmt::format("{:03} {}", static_cast<int>(program) + 1, gm_program_name(program));
}

std::vector<float> xorshift_values(std::uint64_t seed, std::size_t count) {
    std::vector<float> values;
    values.reserve(count);
    // A seed of 0 stays 0 through the shifts, and then the values are all 0.
    std::uint64_t x = seed;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Scaling by 2 to the power -64 turns a state of 2^63 into 0.5. Rounding to double and
        // float can lift the largest states to exactly 1.
        values.push_back(static_cast<float>(static_cast<double>(x) * 0x1p-64));
    }
    return values;
}

std::uint64_t randomize_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    if (nanoseconds < 0) return 0x12345678u;
    return static_cast<std::uint64_t>(nanoseconds);
}

}  // namespace velmora
