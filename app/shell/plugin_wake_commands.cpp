// What the plug-ins' editors need the window to wake for between frames.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"
#include "app/shell/plugin_wake_commands.h"

namespace velmora {

EditorWakeSources plugin_wake_sources(const DawApp& app) {
    EditorWakeSources sources;
    // An editor's instance is always one the tracks hold: taking it out of
    // use closes the editor.
    for_each_track_plugin(app.track_runtimes, [&](const SharedPluginInstance& plugin) {
        merge_wake_sources(sources, shared_plugin_wake_sources(plugin));
    });
    const PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
    if (editor == nullptr) return sources;
    if (editor->vst3_view) merge_wake_sources(sources, vst3_view_wake_sources(*editor->vst3_view));
    if (app.plugin_editors.editor_connection && app.plugin_editors.editor_connection->display) {
        // A window manager's close request arrives on the editors' own
        // connection; one already read into the queue will not make the
        // socket readable again, so it ends the wait at once.
        Display* display = app.plugin_editors.editor_connection->display.get();
        if (XPending(display) > 0) {
            sources.next_timer = std::chrono::steady_clock::now();
        } else {
            merge_wake_sources(sources, EditorWakeSources{std::nullopt, {ConnectionNumber(display)}});
        }
    }
    return sources;
}

}  // namespace velmora
