// The per-frame service of the live plug-ins: what they asked of the host,
// and their editors' timers and descriptors.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/shell/plugin_editor_service_commands.h"

namespace velmora {

void service_plugin_editors(DawApp& app) {
    service_track_plugin_requests(app.track_runtimes);
    // The editor's instance is among them (taking it out of use closes the
    // editor); only a VST3 view's run loop is the editor's own.
    PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
    if (editor != nullptr && editor->vst3_view) service_vst3_view(*editor->vst3_view);
}

}  // namespace velmora
