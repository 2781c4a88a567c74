#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::capture_plugin_states() {
    // Without live plug-in instances the tracks already hold the latest states.
}

}  // namespace velmora
