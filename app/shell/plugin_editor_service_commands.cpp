// The per-frame service of the live plug-ins: what they asked of the host,
// and their editors' timers and descriptors.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

void DawApp::service_plugin_editors() {
    service_track_plugin_requests(track_runtimes);
    // The editor's instance is among them (taking it out of use closes the
    // editor); only a VST3 view's run loop is the editor's own.
    PluginEditorWindow* editor = plugin_editor_window.get();
    if (editor != nullptr && editor->vst3_view) service_vst3_view(*editor->vst3_view);
}

}  // namespace velmora
