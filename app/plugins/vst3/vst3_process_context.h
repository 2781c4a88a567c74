#pragma once
// Where the song stands at a block's first frame, as a VST3 processor reads it.

#include "app/plugins/plugin_instance.h"
#include "app/plugins/vst3/abi.h"

namespace velmora {

// Every field this host fills has its valid flag set, and no other: a
// plug-in that follows the bar (a metronome, a tempo-synced LFO) reads a
// field only when its flag says so. The song is in 4/4 throughout; no cycle
// is filled, so none is claimed.
vst3::ProcessContext vst3_process_context(const BlockTransport& transport);

}  // namespace velmora
