// The General MIDI presets of the stock instruments, prepared once per run
// so that imported tracks find them.

#include "app/project/midi_import.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::generate_stock_gm_presets() {
    if (stock_gm_presets_generated) return;
    for (std::string_view name : kStockInstruments) {
        // An instrument that cannot be listed simply has no presets.
        if (std::optional<std::string> path = find_plugin_by_name(name)) (void)generate_gm_presets(*path, 0);
    }
    stock_gm_presets_generated = true;
}

}  // namespace velmora
