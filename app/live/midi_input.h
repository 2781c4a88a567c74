#pragma once
// Live MIDI input: what one open port's messages do to the engine. Notes and
// controllers go to the instrument of the track live MIDI plays, a held key
// sets the output's test tone, a controller completes a pending MIDI learn,
// and a running recording captures notes and learned controller values.
//
// The handler runs on the port's connection thread, never on a real-time
// thread: it takes the shared locks blocking, one at a time, except in the
// order learn request, then a learn map, then the recording. Its copy of the
// track list never is the list's last holder: the UI parks replaced lists
// until nobody else holds them.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/mix/engine_handles.h"
#include "app/mix/track_runtime.h"

namespace velmora {

// What one connection's handler owns, fixed when its port opens. The
// tracks are the engine's published list, looked up per message, so tracks
// added, removed or moved while the port is open are played at once.
struct MidiInputContext {
    std::shared_ptr<EngineHandles> engine;
    float sample_rate = 48000.0f;  // at least 1
    std::uint8_t channel_filter = 0;  // 0: any channel; 1..16: that channel only
};

MidiInputContext new_midi_input_context(std::shared_ptr<EngineHandles> engine, std::uint32_t sample_rate,
                                        std::uint8_t channel_filter);

// One incoming message; the time stamp is not used. Messages shorter than
// three bytes are ignored, longer ones are judged by their first three. A
// data byte with its top bit set is no MIDI data: the message is dropped,
// so instruments, learn maps and recordings only ever see 0..127.
void on_midi_input(double timestamp, std::span<const std::uint8_t> message, const MidiInputContext& context);

// Empties every track's live MIDI queue. Keys pressed while no stream ran
// would otherwise all sound at once when playback starts.
void clear_live_midi_queues(const std::vector<TrackRuntime>& runtimes);

}  // namespace velmora
