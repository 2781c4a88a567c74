#pragma once
// Switches a test sets through the environment before it creates an instance.

#include <string_view>

namespace velmora::probe {

// True when `word` is one of the comma-separated words of VELMORA_PROBE_FAIL
// (activate, setup, processing, no_output, no_params, process).
bool failure_enabled(std::string_view word);

// True when VELMORA_PROBE_KIND is "instrument": no audio input, silent output.
// Otherwise the probe is an effect (stereo in, stereo out).
bool instrument_kind();

}  // namespace velmora::probe
