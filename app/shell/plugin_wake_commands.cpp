// What the plug-ins' editors need the window to wake for between frames.

#include "app/mix/plugin_host_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

EditorWakeSources DawApp::plugin_wake_sources() const {
    EditorWakeSources sources;
    for (const TrackRuntime& runtime : track_runtimes) {
        if (runtime.instrument) merge_wake_sources(sources, shared_plugin_wake_sources(*runtime.instrument));
        for (const auto& effect : runtime.effects) {
            if (effect) merge_wake_sources(sources, shared_plugin_wake_sources(*effect));
        }
    }
    const PluginEditorWindow* editor = plugin_editor_window.get();
    if (editor == nullptr) return sources;
    if (!tracks_hold_plugin(track_runtimes, editor->plugin)) {
        merge_wake_sources(sources, shared_plugin_wake_sources(editor->plugin));
    }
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
