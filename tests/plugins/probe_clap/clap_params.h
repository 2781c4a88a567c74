#pragma once
// The probe's two parameters and its "clap.params" extension.

#include <clap/ext/params.h>

#include <atomic>

#include "clap_instance.h"

namespace velmora::probe {

struct ParamDecl {
    clap_id id;
    const char* name;
    clap_param_info_flags flags;
    double min;
    double max;
    double default_value;
};

// Volume (10, 0..2, default 1) and Hidden (20, hidden, -60..12, default 0).
inline constexpr ParamDecl kParams[] = {
    {kVolumeParam, "Volume", CLAP_PARAM_IS_AUTOMATABLE, 0.0, 2.0, 1.0},
    {kHiddenParam, "Hidden", CLAP_PARAM_IS_HIDDEN, -60.0, 12.0, 0.0},
};

// The instance's value of parameter `id`; null for an unknown id.
std::atomic<double>* param_value(Instance& instance, clap_id id);

// `value` limited to the range of parameter `id` (unchanged for an unknown id).
double clamp_to_range(clap_id id, double value);

extern const clap_plugin_params_t kParamsExtension;

}  // namespace velmora::probe
