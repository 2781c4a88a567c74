// The per-frame service of the live plug-ins: what they asked of the host,
// and their editors' timers and descriptors.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

void DawApp::service_plugin_editors() {
    service_track_plugin_requests(track_runtimes);
    PluginEditorWindow* editor = plugin_editor_window.get();
    if (editor == nullptr) return;
    // An editor can outlast its instance's place on the track (the track's
    // chain was rebuilt): it is still the editor's to run.
    if (!tracks_hold_plugin(track_runtimes, editor->plugin)) service_shared_plugin_requests(editor->plugin);
    if (editor->vst3_view) service_vst3_view(*editor->vst3_view);
}

}  // namespace velmora
