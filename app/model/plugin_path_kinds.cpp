/*
 * Classifies plug-in paths by their text alone, without touching the disk, and derives display
 * names from them. The format and name functions both take the last path component and look for
 * its extension dot. Parameter names are normalised separately, for the debug log's search for FM
 * ratios.
 */
#include "app/model/plugin_path_kinds.h"

#include <sstream>

#include "app/core/logging.h"

namespace velmora {

namespace {

// Changes only A to Z, so bytes of UTF-8 sequences pass through unchanged whatever the locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The last component of a path written with either separator; a trailing
// separator does not make an empty component.
std::string_view final_component(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Position of the extension's dot, or npos when the component has none.
std::size_t extension_dot(std::string_view component) {
    // The second dot of ".." would otherwise count as the start of an empty extension.
    if (component == "..") return std::string_view::npos;
    const std::size_t dot = component.rfind('.');
    // A leading dot marks a hidden name, so ".clap" has no extension.
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return dot;
}

}  // namespace

bool is_native_instrument_path(std::string_view path) { return path.starts_with("native:"); }

bool is_quillsynth_path(std::string_view path) {
    if (path.size() != kQuillSynthPath.size()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Only the input is folded, which requires kQuillSynthPath to stay in lower case.
        if (ascii_lower(path[i]) != kQuillSynthPath[i]) return false;
    }
    return true;
}

PluginFormat plugin_format_of_path(std::string_view path) {
    if (is_native_instrument_path(path)) return PluginFormat::Native;
    const std::string_view component = final_component(path);
    const std::size_t dot = extension_dot(component);
    // VST3 is the fallback for a missing extension as well as for an unknown one.
    if (dot == std::string_view::npos) return PluginFormat::Vst3;
    std::string extension(component.substr(dot + 1));
    for (char& c : extension) c = ascii_lower(c);
    return extension == "clap" ? PluginFormat::Clap : PluginFormat::Vst3;
}

std::string instrument_display_name(std::string_view path) {
    if (is_quillsynth_path(path)) return "QuillSynth";
    std::string_view component = final_component(path);
    // A path made only of separators has no last component and is shown as it stands.
    if (component.empty()) component = path;
    // Only the last extension goes: "/x/My_Synth.v2.vst3" becomes "My Synth.v2".
    const std::size_t dot = extension_dot(component);
    std::string name(dot == std::string_view::npos ? component : component.substr(0, dot));
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

std::string normalize_param_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (c != ' ' && c != '_' && c != '-') out.push_back(ascii_lower(c));
    }
    return out;
}

void log_fm_ratio_params(std::size_t track_index, std::string_view stage, const std::vector<StoredParam>& params) {
    if (!debug_params_enabled()) return;
    auto log = log_target(kLogDawApp);
    bool any = false;
    for (const StoredParam& param : params) {
        if (!param.name) continue;
        const std::string n = normalize_param_name(*param.name);
        // The second test also accepts words in between: "FM Osc-2 Ratio" becomes "fmosc2ratio",
        // which lacks "fmratio" but holds both parts.
        const bool matches = n.find("fmratio") != std::string::npos ||
                             (n.find("fm") != std::string::npos && n.find("ratio") != std::string::npos);
        if (!matches) continue;
        any = true;
        std::ostringstream value;
        // A parameter without a stored value is logged as 0, as is its id when that is missing.
        value << param.value.value_or(0.0f);
        log->debug("[param-debug] {} track={} name={} id={} value={}", stage, track_index, *param.name,
                   param.id.value_or(0u), value.str());
    }
    if (!any) log->debug("[param-debug] {} track={} fm_ratio not found", stage, track_index);
}

}  // namespace velmora
