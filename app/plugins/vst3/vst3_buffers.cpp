/*
 * Translates one engine note event into a VST3 event record with its velocity scaled to 0..1, and
 * gives nothing for a control change, which the caller has to route as a parameter edit.
 */
#include "app/plugins/vst3/vst3_buffers.h"

#include <algorithm>

namespace velmora {

std::optional<vst3::Event> to_vst3_event(const MidiEvent& event) {
    if (event.kind == MidiEvent::Kind::ControlChange) return std::nullopt;
    vst3::Event out{};
    out.bus_index = 0;
    out.sample_offset = static_cast<std::int32_t>(event.sample_offset);
    out.ppq_position = 0.0;
    out.flags = 0;
    // Velocity 127 becomes 1.0 and 64 about 0.504; anything above 127 is held at 1.0.
    const float velocity = std::clamp(static_cast<float>(event.velocity) / 127.0f, 0.0f, 1.0f);
    if (event.kind == MidiEvent::Kind::NoteOn) {
        out.type = vst3::Event::kNoteOnEvent;
        // The note id -1 says the note has none, so a note-off is matched by channel and pitch.
        out.note_on = {static_cast<std::int16_t>(event.channel), static_cast<std::int16_t>(event.key), 0.0f, velocity, 0,
                       -1};
    } else {
        out.type = vst3::Event::kNoteOffEvent;
        out.note_off = {static_cast<std::int16_t>(event.channel), static_cast<std::int16_t>(event.key), velocity, -1,
                        0.0f};
    }
    return out;
}

}  // namespace velmora
