#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

// Plays the built-in sound on the default output device, replacing one
// still playing; fails with the device layer's text.
Result<void> play_startup_sound(DawApp& app);

}  // namespace velmora
