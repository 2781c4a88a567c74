#pragma once
// What the user asked of the transport bar in one frame, in the order the
// controls were used. The bar only records them while it draws; they are
// carried out once it is drawn.

#include <variant>
#include <vector>

namespace velmora {

struct PlayOrPauseRequest {
    bool operator==(const PlayOrPauseRequest&) const = default;
};
struct StopRequest {
    bool operator==(const StopRequest&) const = default;
};
struct ToggleRecordingRequest {
    bool operator==(const ToggleRecordingRequest&) const = default;
};
struct ToggleSongLoopRequest {
    bool operator==(const ToggleSongLoopRequest&) const = default;
};
// The tempo field's value as typed, not yet checked.
struct SetTempoRequest {
    float bpm = 0.0f;
    bool operator==(const SetTempoRequest&) const = default;
};

using TransportBarRequest =
    std::variant<PlayOrPauseRequest, StopRequest, ToggleRecordingRequest, ToggleSongLoopRequest, SetTempoRequest>;
using TransportBarRequests = std::vector<TransportBarRequest>;

}  // namespace velmora
