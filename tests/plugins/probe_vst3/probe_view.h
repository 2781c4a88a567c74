#pragma once
// The probe's editor view (IPlugView). It logs each call with its thread,
// registers a timer and a pipe descriptor through the host's run loop when
// attached, logs callbacks that come after `removed` as late, and records
// whether the parent window still existed at `removed`. VELMORA_PROBE_VIEW
// shapes it (see probe_env.h).

#include "travesty/view.h"

namespace velmora::probe {

// A new view holding one reference for the caller; null with no_view.
v3_plugin_view** create_view(int controller_instance);

}  // namespace velmora::probe
