// The General MIDI presets of the stock instruments, prepared once per run
// so that imported tracks find them.

#include "app/project/midi_import.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/quillsynth/gm_preset_commands.h"
#include "app/quillsynth/stock_gm_presets_commands.h"

namespace velmora {

void generate_stock_gm_presets(DawApp& app) {
    if (app.stock_gm_presets_generated) return;
    for (std::string_view name : kStockInstruments) {
        // An instrument that cannot be listed simply has no presets.
        if (std::optional<std::string> path = find_plugin_by_name(app, name)) (void)generate_gm_presets(app, *path, 0);
    }
    app.stock_gm_presets_generated = true;
}

}  // namespace velmora
