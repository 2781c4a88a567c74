// What the plug-ins' editors need the window to wake for between frames.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

EditorWakeSources DawApp::plugin_wake_sources() const {
    EditorWakeSources sources;
    // An editor's instance is always one the tracks hold: taking it out of
    // use closes the editor.
    for_each_track_plugin(track_runtimes, [&](const SharedPluginInstance& plugin) {
        merge_wake_sources(sources, shared_plugin_wake_sources(plugin));
    });
    const PluginEditorWindow* editor = plugin_editor_window.get();
    if (editor == nullptr) return sources;
    if (editor->vst3_view) merge_wake_sources(sources, vst3_view_wake_sources(*editor->vst3_view));
    if (editor_connection && editor_connection->display) {
        // A window manager's close request arrives on the editors' own
        // connection; one already read into the queue will not make the
        // socket readable again, so it ends the wait at once.
        Display* display = editor_connection->display.get();
        if (XPending(display) > 0) {
            sources.next_timer = std::chrono::steady_clock::now();
        } else {
            merge_wake_sources(sources, EditorWakeSources{std::nullopt, {ConnectionNumber(display)}});
        }
    }
    return sources;
}

}  // namespace velmora
