/*
 * Builds and adjusts lists of stored parameters in which any of the three parts may be missing.
 * The counts look at presence only, so a stored 0 counts as a value.
 */
#include "app/model/stored_param.h"

#include <algorithm>

namespace velmora {

std::vector<StoredParam> params_named(const std::vector<std::string>& names) {
    std::vector<StoredParam> params;
    params.reserve(names.size());
    for (const std::string& name : names) params.push_back(StoredParam{.name = name, .id = {}, .value = {}});
    return params;
}

std::size_t count_ids(const std::vector<StoredParam>& params) {
    return static_cast<std::size_t>(
        std::count_if(params.begin(), params.end(), [](const StoredParam& param) { return param.id.has_value(); }));
}

std::size_t count_values(const std::vector<StoredParam>& params) {
    return static_cast<std::size_t>(
        std::count_if(params.begin(), params.end(), [](const StoredParam& param) { return param.value.has_value(); }));
}

void fit_values_to_ids(std::vector<StoredParam>& params) {
    for (StoredParam& param : params) {
        // Runs per parameter and keeps the list's length: id with value 0.5 keeps 0.5, id alone
        // gets 0, value alone loses it.
        param.value = param.id ? std::optional<float>(param.value.value_or(0.0f)) : std::nullopt;
    }
}

}  // namespace velmora
