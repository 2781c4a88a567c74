// What the plug-ins' editors need the window to wake for between frames.

#include "app/shell/daw_app.h"

namespace velmora {

EditorWakeSources DawApp::plugin_wake_sources() const {
    EditorWakeSources sources;
    for (const TrackRuntime& runtime : track_runtimes) {
        if (runtime.instrument) merge_wake_sources(sources, shared_plugin_wake_sources(*runtime.instrument));
        for (const auto& effect : runtime.effects) {
            if (effect) merge_wake_sources(sources, shared_plugin_wake_sources(*effect));
        }
    }
    // wired at merge: the open editor's view, instance and X connection
    return sources;
}

}  // namespace velmora
