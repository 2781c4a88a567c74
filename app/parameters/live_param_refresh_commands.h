#pragma once
// Keeping the selected track's stored instrument parameters in step with its
// live instrument: filled when they are missing or inconsistent, read again
// when a CLAP plug-in announced that its parameter list changed.

#include <vector>

#include "app/plugins/plugin_param_info.h"
#include "app/shell/daw_app.h"

namespace velmora {

// Runs each frame the list is drawn; in the normal case it takes no lock.
void ensure_live(DawApp& app);

// Never waits: a busy instance is tried again next frame, and its rescan
// request waits in the plug-in until then.
void refresh_clap(DawApp& app);

// The stored list rebuilt on a new live list: names and ids from it, values
// carried over by id, else by normalised name, else the default.
std::vector<StoredParam> rebuilt_on_live_list(const std::vector<StoredParam>& stored,
                                              const std::vector<PluginParamInfo>& live);

}  // namespace velmora
