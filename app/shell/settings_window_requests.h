#pragma once
// The Settings window's buttons clicked in one frame, in the order they were
// clicked. The window records them while it draws; they are carried out once
// it is drawn. (Its fields edit the settings record in place.)

#include <cstdint>
#include <vector>

namespace velmora {

enum class SettingsRequest : std::uint8_t {
    Save,
    Reload,
    ChooseWallpaper,
    ClearWallpaper,
    ReconnectMidi,
};

using SettingsRequests = std::vector<SettingsRequest>;

}  // namespace velmora
