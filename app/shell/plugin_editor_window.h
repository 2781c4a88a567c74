#pragma once
// The one plug-in editor window that may exist, and the plug-in it shows.

#include "app/model/plugin_entry.h"

namespace velmora {

struct PluginEditorWindow {
    PluginEditorTarget target = PluginEditorTarget::instrument(0);
};

}  // namespace velmora
