#pragma once
// Stored parameters seen as the name, id and value lists a project file holds
// for them: each list has the parts that are there, in order.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/stored_param.h"

namespace velmora::testing {

inline std::vector<std::string> param_names(const std::vector<StoredParam>& params) {
    std::vector<std::string> names;
    for (const StoredParam& param : params) {
        if (param.name) names.push_back(*param.name);
    }
    return names;
}

inline std::vector<std::uint32_t> param_ids(const std::vector<StoredParam>& params) {
    std::vector<std::uint32_t> ids;
    for (const StoredParam& param : params) {
        if (param.id) ids.push_back(*param.id);
    }
    return ids;
}

inline std::vector<float> param_values(const std::vector<StoredParam>& params) {
    std::vector<float> values;
    for (const StoredParam& param : params) {
        if (param.value) values.push_back(*param.value);
    }
    return values;
}

// The value list becomes `values`: the first parameters get them, the rest
// none; more values than parameters add parameters holding only a value.
inline void set_param_values(std::vector<StoredParam>& params, const std::vector<float>& values) {
    params.resize(std::max(params.size(), values.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
        params[i].value = i < values.size() ? std::optional<float>(values[i]) : std::nullopt;
    }
}

}  // namespace velmora::testing
