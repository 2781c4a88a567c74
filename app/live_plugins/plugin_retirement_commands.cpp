// Taking live instances out of use. An output callback processes the
// instances of the handles it copied at the start of playback, so an
// instance taken out of the application's handles while it runs is still
// being processed: stopping and deactivating it then would pull it out from
// under the callback (a CLAP plug-in would even be started again by the next
// block). Such an instance is parked in `retired_plugins` as it is, and its
// unload preparation runs once the output stream is gone. The ones waiting
// for it are held in a list of their own, so clearing `retired_plugins`
// never loses or mixes up a pending preparation.

#include <utility>

#include "app/shell/daw_app.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/shell/plugin_editor_commands.h"

namespace velmora {

namespace {

bool output_may_process_plugins(const DawApp& app) {
    return app.live.playing || app.live.output_stream != nullptr ||
           app.engine->callbacks_running.load(std::memory_order_relaxed) != 0;
}

}  // namespace

void retire_live_instance(DawApp& app, SharedPluginInstance instance) {
    // An editor must not outlive its instance's use: its view or GUI ends
    // while its windows still exist, before the instance is stopped.
    close_editor_showing(app, instance);
    if (output_may_process_plugins(app)) {
        app.unprepared_retirements.push_back(clone_shared_plugin(instance));
    } else {
        unload_shared_plugin(instance);
    }
    app.retired_plugins.push_back(std::move(instance));
}

void finish_live_retirements(DawApp& app) {
    if (output_may_process_plugins(app)) return;
    for (const SharedPluginInstance& waiting : std::exchange(app.unprepared_retirements, {})) {
        unload_shared_plugin(waiting);
    }
}

}  // namespace velmora
