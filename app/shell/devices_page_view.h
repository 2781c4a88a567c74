#pragma once
// The Settings window's "Devices" page: MIDI controller entries with their
// profiles, ports and channel filters, and "Reconnect MIDI Now".

namespace velmora {

struct DawApp;

// Draws the page into the current window and applies its changes.
void devices_settings_page(DawApp& app);

}  // namespace velmora
