#pragma once
// The Settings window: its page and the device and port lists it shows.

#include <string>
#include <vector>

#include "app/core/timed_cache.h"
#include "app/shell/settings_choices.h"

namespace velmora {

struct SettingsWindowState {
    bool show_settings = false;
    // The Settings window's page; kept while the window is closed.
    SettingsTab settings_tab = SettingsTab::General;
    // The audio device names as last listed, read again at most once a
    // second (listing probes every device).
    mutable TimedCache<std::vector<std::string>> output_device_list;
    mutable TimedCache<std::vector<std::string>> input_device_list;
    // The system's MIDI port names, as the settings last listed them.
    mutable TimedCache<std::vector<std::string>> midi_input_port_list;
    mutable TimedCache<std::vector<std::string>> midi_output_port_list;
};

}  // namespace velmora
