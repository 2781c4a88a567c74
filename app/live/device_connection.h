#pragma once
// An open audio stream or MIDI port. Releasing it closes it on the device, so
// the owner decides exactly when that happens (a stop releases the streams
// only after the callbacks have left).

namespace velmora {

class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;
};

}  // namespace velmora
