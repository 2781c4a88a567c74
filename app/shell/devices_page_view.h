#pragma once
// The Settings window's "Devices" page: MIDI controller entries with their
// profiles, ports and channel filters, and "Reconnect MIDI Now".

#include "app/shell/settings_window_requests.h"

namespace velmora {

struct DawApp;

// Draws the page into the current window; its fields edit the settings in
// place, "Reconnect MIDI Now" is added to the requests.
void devices_settings_page(DawApp& app, SettingsRequests& requests);

}  // namespace velmora
