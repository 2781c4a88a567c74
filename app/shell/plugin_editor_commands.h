#pragma once
// Opening and destroying the plug-in editor: which instance, its native
// windows, the VST3 view or CLAP GUI inside them.

#include "app/shell/daw_app.h"

namespace velmora {

// Closes and destroys the open plug-in editor, if any: the plug-in's
// view or GUI ends before its windows. Callers that want it gone for good
// clear plugin_ui_open first.
void close_track_editors(DawApp& app);

// Closes the editor when it shows `instance`, which is being taken out
// of use; one that was shown is asked for again, so it reopens on the
// track's new instance at the next frame.
void close_editor_showing(DawApp& app, const SharedPluginInstance& instance);

// Opens the editor of the requested target (the explicit one, else the
// selected track's instrument); failures go to the status line. Called
// by the per-frame editor management only.
void open_plugin_editor(DawApp& app);

void open_vst3_editor(DawApp& app, const SharedPluginInstance& plugin, const PluginEditorTarget& target);

void open_clap_editor(DawApp& app, const SharedPluginInstance& plugin, const PluginEditorTarget& target);

// The GUI into the editor's child window, else its host window; false
// with the status text when neither took it or the instance was busy.
bool open_clap_gui_in(DawApp& app, PluginEditorWindow& editor);

std::optional<PluginEditorTarget> requested_editor_target(const DawApp& app);

// True when the open editor shows `target`.
bool is_plugin_ui_open(const DawApp& app, const PluginEditorTarget& target);

}  // namespace velmora
