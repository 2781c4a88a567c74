#pragma once
// The plug-in editor window and the X connection its windows use.

#include <functional>
#include <memory>
#include <optional>

#include "app/model/plugin_entry.h"
#include "app/plugins/plugin_instance.h"

namespace velmora {

struct PluginEditorWindow;
struct X11Connection;

using EditorTargetRemap = std::function<std::optional<PluginEditorTarget>(const PluginEditorTarget&)>;

struct PluginEditorsState {
    // The editors' own X connection, opened with the first editor; it
    // outlives every editor window.
    std::unique_ptr<X11Connection> editor_connection;
    // The explicitly requested editor; none: the selected track's instrument.
    std::optional<PluginEditorTarget> plugin_editor_target;
    // The open editor (null: none). Its windows need X11, which this header
    // keeps out of every file that includes it.
    std::unique_ptr<PluginEditorWindow> plugin_editor_window;
    // The user wants the editor shown / the open editor's window is hidden.
    bool plugin_ui_open = false;
    bool plugin_ui_hidden = false;
};

}  // namespace velmora
