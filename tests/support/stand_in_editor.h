#pragma once
// An open plug-in editor record without native windows, around a stand-in
// instance: what the commands that close or retarget the editor act on.

#include <memory>

#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "support/null_plugin.h"

namespace velmora::testing {

inline void open_stand_in_editor(DawApp& app, PluginEditorTarget target) {
    app.plugin_editors.plugin_editor_window =
        std::make_unique<PluginEditorWindow>(SharedPluginInstance(std::make_unique<NullPlugin>()), target);
}

}  // namespace velmora::testing
