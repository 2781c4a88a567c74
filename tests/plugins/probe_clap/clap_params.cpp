/*
 * Answers the host's parameter queries from the constant kParams table, while the current values
 * live in atomics on the instance. param_value maps an id to its atomic and clamp_to_range applies
 * the table's limits; both are also available to other sources, such as the state code. The text
 * conversions work on the value passed in and leave the instance alone. Among the host calls here,
 * flush is the one that can change values, through apply_param_values.
 */
#include "clap_params.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "clap_block.h"
#include "probe_log.h"
#include "probe_text.h"

namespace velmora::probe {
namespace {

// Ids such as 10 and 20 are not table positions, hence the search. The result points into the
// constant table and needs no release; it is null for an unknown id.
const ParamDecl* find_param(clap_id id) {
    for (const ParamDecl& param : kParams) {
        if (param.id == id) return &param;
    }
    return nullptr;
}

// Hidden reads in decibels; Volume is a plain factor.
std::string text_of(clap_id id, double value) {
    return id == kHiddenParam ? format("%g dB", value) : format("%g", value);
}

// Strips spaces only, so a tab stays and makes parse_number refuse the text. The result is a view
// into the caller's characters.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

uint32_t CLAP_ABI count(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.count");
        return 0;
    }
    const auto total = static_cast<uint32_t>(std::size(kParams));
    note(*instance, "params.count", format("count=%u", total));
    return total;
}

bool CLAP_ABI get_info(const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.get_info");
        return false;
    }
    // Tested before the table is indexed; on failure the host's structure is left untouched.
    const bool ok = info != nullptr && index < std::size(kParams);
    if (ok) {
        const ParamDecl& param = kParams[index];
        // Gives the fields not assigned below, such as the module path, a defined empty value.
        std::memset(info, 0, sizeof *info);
        info->id = param.id;
        info->flags = param.flags;
        info->cookie = nullptr;
        copy_ascii(info->name, sizeof info->name, param.name);
        info->min_value = param.min;
        info->max_value = param.max;
        info->default_value = param.default_value;
    }
    note(*instance, "params.get_info",
         ok ? format("index=%u id=%u result=1", index, kParams[index].id) : format("index=%u result=0", index));
    return ok;
}

bool CLAP_ABI get_value(const clap_plugin_t* plugin, clap_id id, double* value) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.get_value");
        return false;
    }
    std::atomic<double>* stored = param_value(*instance, id);
    // An unknown id and a null target both fail, and the target is written only on success.
    const bool ok = stored != nullptr && value != nullptr;
    if (ok) *value = stored->load();
    // Logs the number handed to the host; loading the atomic again could pick up a newer one.
    note(*instance, "params.get_value",
         ok ? format("id=%u value=%g result=1", id, *value) : format("id=%u result=0", id));
    return ok;
}

bool CLAP_ABI value_to_text(const clap_plugin_t* plugin, clap_id id, double value, char* display, uint32_t size) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.value_to_text");
        return false;
    }
    // A size of 0 has to be refused here, because the unsigned size - 1 below would wrap.
    const bool ok = find_param(id) != nullptr && display != nullptr && size > 0;
    std::string text;
    if (ok) {
        text = text_of(id, value);
        copy_ascii(display, size, text);
        // Cuts the logged text just as copy_ascii cut the host's: with size 4, "-12 dB" becomes
        // "-12" in both.
        text.resize(std::min<std::size_t>(text.size(), size - 1));
    }
    note(*instance, "params.value_to_text",
         ok ? format("id=%u value=%g text=\"%s\" result=1", id, value, text.c_str())
            : format("id=%u value=%g result=0", id, value));
    return ok;
}

bool CLAP_ABI text_to_value(const clap_plugin_t* plugin, clap_id id, const char* display, double* value) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.text_to_value");
        return false;
    }
    const ParamDecl* param = find_param(id);
    // A string_view must not be built from a null pointer, so null becomes an empty view.
    std::string_view text = display != nullptr ? trimmed(display) : std::string_view();
    // The unit is optional and accepted for Hidden alone. " -6 dB " is trimmed to "-6 dB", cut to
    // "-6 " and trimmed again to "-6"; for Volume the suffix stays and parsing fails.
    if (param != nullptr && param->id == kHiddenParam && text.ends_with("dB")) {
        text = trimmed(text.substr(0, text.size() - 2));
    }
    const std::optional<double> parsed = param != nullptr && display != nullptr ? parse_number(text) : std::nullopt;
    // Out-of-range text is refused rather than clamped, so "3" fails for Volume. NaN fails too,
    // since both comparisons are false for it.
    const bool ok = parsed && value != nullptr && *parsed >= param->min && *parsed <= param->max;
    if (ok) *value = *parsed;
    note(*instance, "params.text_to_value",
         format("id=%u text=\"%s\"", id, display != nullptr ? display : "(null)") +
             (ok ? format(" value=%g result=1", *value) : std::string(" result=0")));
    return ok;
}

void CLAP_ABI flush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("params.flush");
        return;
    }
    // Runs with the instance in whatever stage it is; the line below names the stage instead of
    // marking an order problem. The output list is reported as set or null, and nothing is sent
    // through it here.
    apply_param_values(*instance, in);
    note(*instance, "params.flush",
         describe_events(in) + (out != nullptr ? " out=set" : " out=null") +
             format(" stage=%s", stage_name(instance->stage.load())));
}

}  // namespace

// The pointer leads into the instance and is valid no longer than the instance itself.
std::atomic<double>* param_value(Instance& instance, clap_id id) {
    if (id == kVolumeParam) return &instance.volume;
    if (id == kHiddenParam) return &instance.hidden;
    return nullptr;
}

// For example, 3 for Volume gives 2 and -100 for Hidden gives -60.
double clamp_to_range(clap_id id, double value) {
    const ParamDecl* param = find_param(id);
    return param != nullptr ? std::clamp(value, param->min, param->max) : value;
}

// Initialised by position, so the entries must keep the member order of clap_plugin_params_t.
const clap_plugin_params_t kParamsExtension = {count, get_info, get_value, value_to_text, text_to_value, flush};

}  // namespace velmora::probe
