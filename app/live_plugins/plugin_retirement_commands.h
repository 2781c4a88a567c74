#pragma once
// Taking live instances out of use. An output callback processes the
// instances of the handles it copied at the start of playback, so an
// instance taken out of the application's handles while it runs is still
// being processed: stopping and deactivating it then would pull it out from
// under the callback (a CLAP plug-in would even be started again by the next
// block). Such an instance is parked in `retired_plugins` as it is, and its
// unload preparation runs once the output stream is gone. The ones waiting
// for it are held in a list of their own, so clearing `retired_plugins`
// never loses or mixes up a pending preparation.

#include "app/shell/daw_app.h"

namespace velmora {

// Into retired_plugins; the unload preparation waits while an output
// callback may still process the instance.
void retire_live_instance(DawApp& app, SharedPluginInstance instance);

// Runs the waiting unload preparations once no output callback runs.
void finish_live_retirements(DawApp& app);

}  // namespace velmora
