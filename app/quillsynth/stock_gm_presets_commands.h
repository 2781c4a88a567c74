#pragma once
// The General MIDI presets of the stock instruments, prepared once per run
// so that imported tracks find them.

#include "app/shell/daw_app.h"

namespace velmora {

// The stock instruments' presets, at most once per run.
void generate_stock_gm_presets(DawApp& app);

}  // namespace velmora
