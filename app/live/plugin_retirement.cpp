// Taking live instances out of use. An output callback processes the
// instances of the handles it copied at the start of playback, so an
// instance taken out of the application's handles while it runs is still
// being processed: stopping and deactivating it then would pull it out from
// under the callback (a CLAP plug-in would even be started again by the next
// block). Such an instance is parked in `retired_plugins` as it is, and its
// unload preparation runs once the output stream is gone.

#include <utility>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

bool output_may_process_plugins(const DawApp& app) {
    return app.playing || app.output_stream != nullptr ||
           app.engine->callbacks_running.load(std::memory_order_relaxed) != 0;
}

}  // namespace

void DawApp::retire_live_instance(SharedPluginInstance instance) {
    if (output_may_process_plugins(*this)) {
        unprepared_retirements.push_back(retired_plugins.size());
    } else {
        unload_shared_plugin(instance);
    }
    retired_plugins.push_back(std::move(instance));
}

void DawApp::finish_live_retirements() {
    if (output_may_process_plugins(*this)) return;
    for (std::size_t index : std::exchange(unprepared_retirements, {})) {
        if (index < retired_plugins.size()) unload_shared_plugin(retired_plugins[index]);
    }
}

}  // namespace velmora
