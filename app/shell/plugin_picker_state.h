#pragma once
// The plug-in picker: the slot it fills, the list it offers, its search.

#include <optional>
#include <string>
#include <vector>

#include "app/model/plugin_entry.h"
#include "app/shell/plugin_picker.h"

namespace velmora {

struct PluginPickerState {
    bool show_plugin_picker = false;
    std::vector<PluginEntry> plugin_list;
    // The slot the plug-in picker fills; none while it is closed.
    std::optional<PickerTarget> picker_target;
    // The picker's search text, kept between openings.
    std::string plugin_search;
};

}  // namespace velmora
