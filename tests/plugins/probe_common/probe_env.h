#pragma once
// Switches a test sets through the environment before it creates an instance.

#include <string_view>

namespace velmora::probe {

// True when `word` is one of the comma-separated words of VELMORA_PROBE_FAIL.
// Each probe documents the words it answers to (VST3: activate, setup,
// processing, no_output, no_params, process, get_state,
// controller_get_state, and for the effect's buses sidechain (a second,
// auxiliary mono input bus) and two_main_inputs; CLAP: init, activate, processing, process,
// no_params, no_output, and for the editor GUI no_gui, gui_api, gui_floating_only,
// gui_embedded_only,
// gui_create_embedded, gui_set_parent, gui_show, gui_no_size, gui_huge,
// gui_nested_resize, gui_keep_registrations).
bool failure_enabled(std::string_view word);

// True when `word` is one of the comma-separated words of VELMORA_PROBE_VIEW,
// which shapes the VST3 probe's editor view: no_view, refuse_platform,
// refuse_attach, keep_registrations (left registered after removed),
// huge_size (getSize answers the widest rectangle), nested_resize (asks the
// frame again from inside onSize), fail_on_size.
bool view_switch(std::string_view word);

// True when VELMORA_PROBE_KIND is "instrument": no audio input. Otherwise the
// probe is an effect (stereo in, stereo out).
bool instrument_kind();

}  // namespace velmora::probe
