#pragma once
// The clap_plugin_t functions of an instance.

#include <clap/plugin.h>

namespace velmora::probe {

// Fills the function pointers of `plugin`.
void install_plugin_functions(clap_plugin_t& plugin);

}  // namespace velmora::probe
