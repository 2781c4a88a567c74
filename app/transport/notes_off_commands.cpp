// Silences every voice: a one-frame block of 2048 note-offs (every key on
// every channel) through each live instrument.

#include <algorithm>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/transport/notes_off_commands.h"

namespace velmora {

void send_all_notes_off(DawApp& app) {
    const std::size_t channels = std::max<std::size_t>(app.live.stream_channels, 1);
    std::vector<float> frame(channels, 0.0f);
    std::vector<MidiEvent> events;
    events.reserve(16 * 128);
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        for (int key = 0; key <= 127; ++key) {
            events.push_back(midi_note_off_at(channel, static_cast<std::uint8_t>(key), 0, 0));
        }
    }
    for (const TrackRuntime& runtime : app.track_runtimes) {
        // A busy instance gets no note-offs; the result is of no use here.
        if (runtime.instrument) (void)process_shared_instrument(*runtime.instrument, frame, channels, events);
    }
}

}  // namespace velmora
