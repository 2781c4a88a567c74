#include "app/model/midi_file.h"

#include "app/core/file_io.h"
#include "app/core/file_limits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace velmora {
namespace {

// Files whose division is a timecode are read as if they had this many ticks
// per quarter note.
constexpr std::uint16_t timecode_ticks_per_beat = 480;
constexpr std::uint8_t portamento_controller = 65;
constexpr std::uint8_t drum_channel = 9;
constexpr float min_imported_length_beats = 0.25f;

// round(beats * ticks_per_quarter) in 32-bit float, halves away from zero;
// negative and NaN give 0, values beyond 64 bits saturate.
std::uint64_t beats_to_tick(float beats, float ticks_per_quarter) {
    float ticks = std::round(beats * ticks_per_quarter);
    if (std::isnan(ticks) || ticks <= 0.0f) return 0;
    if (ticks >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ticks);
}

// Events at one tick are written in this order, so that a key released and
// struck again at the same tick reads back as two notes.
enum class EventRank {
    NoteEnd = 0,         // Note Off of a note with a length
    ZeroLengthNote = 1,  // Note On and Note Off of a note that starts and ends here
    NoteStart = 2,       // Note On of a note with a length
};

struct TimedMessage {
    std::uint64_t tick = 0;
    EventRank rank = EventRank::NoteStart;
    SmfChannelMessage message;
};

std::vector<TimedMessage> note_messages(const std::vector<PianoRollNote>& notes, std::uint16_t ticks_per_quarter) {
    const auto ppq = static_cast<float>(ticks_per_quarter);
    std::vector<TimedMessage> messages;
    messages.reserve(notes.size() * 2);
    for (const PianoRollNote& note : notes) {
        std::uint64_t start = beats_to_tick(note.start_beats, ppq);
        // A negative length would put the Note Off before the Note On, where it
        // could cut short another note of the same key; it is written as a
        // zero-length note instead.
        std::uint64_t end = std::max(start, beats_to_tick(note.start_beats + note.length_beats, ppq));
        auto key = std::min<std::uint8_t>(note.midi_note, 127);
        auto velocity = std::min<std::uint8_t>(note.velocity, 127);
        bool zero_length = start == end;
        messages.push_back({start, zero_length ? EventRank::ZeroLengthNote : EventRank::NoteStart,
                            SmfChannelMessage{SmfMessageKind::NoteOn, 0, key, velocity}});
        messages.push_back({end, zero_length ? EventRank::ZeroLengthNote : EventRank::NoteEnd,
                            SmfChannelMessage{SmfMessageKind::NoteOff, 0, key, 0}});
    }
    // Stable: within one tick and rank the list order stays, which keeps each
    // zero-length note's On before its Off.
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage& a, const TimedMessage& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.rank < b.rank;
    });
    return messages;
}

Result<SmfFile> smf_from_notes(const std::vector<PianoRollNote>& notes, std::uint16_t ticks_per_quarter) {
    SmfTrack track;
    std::uint64_t previous_tick = 0;
    for (const TimedMessage& timed : note_messages(notes, ticks_per_quarter)) {
        std::uint64_t gap = timed.tick - previous_tick;
        if (gap > smf_max_variable_length) {
            return fail("gap of " + std::to_string(gap) + " ticks between MIDI events exceeds the largest delta time (" +
                        std::to_string(smf_max_variable_length) + " ticks)");
        }
        track.events.push_back(SmfEvent{static_cast<std::uint32_t>(gap), timed.message});
        previous_tick = timed.tick;
    }
    track.events.push_back(SmfEvent{0, SmfMetaEvent{smf_meta_end_of_track, {}}});

    SmfFile file;
    file.format = 0;
    file.division = SmfMetricalDivision{static_cast<std::uint16_t>(ticks_per_quarter & 0x7FFF)};
    file.tracks.push_back(std::move(track));
    return file;
}

std::uint16_t ticks_per_beat_of(const SmfFile& file) {
    if (auto* metrical = std::get_if<SmfMetricalDivision>(&file.division)) return metrical->ticks_per_quarter;
    return timecode_ticks_per_beat;
}

// Pairs the Note Ons and Note Offs of one track. A key struck again while
// open restarts; a release of a key that is not open is ignored.
class OpenNotes {
public:
    explicit OpenNotes(std::uint16_t ticks_per_beat) : ticks_per_beat_(ticks_per_beat) {}

    // Feeds a channel message at its tick; returns the note it closes, if any.
    std::optional<PianoRollNote> apply(const SmfChannelMessage& message, std::uint64_t tick) {
        bool note_on = message.kind == SmfMessageKind::NoteOn;
        if (!note_on && message.kind != SmfMessageKind::NoteOff) return std::nullopt;
        auto& slot = open_[(message.channel & 0x0F) * 128 + (message.data1 & 0x7F)];
        if (note_on && message.data2 > 0) {
            slot = OpenNote{tick, message.data2};
            return std::nullopt;
        }
        if (!slot) return std::nullopt;
        std::uint64_t duration = tick > slot->start_tick ? tick - slot->start_tick : 0;
        PianoRollNote note = note_from_ticks(slot->start_tick, duration, message.data1, slot->velocity, ticks_per_beat_);
        slot.reset();
        return note;
    }

private:
    struct OpenNote {
        std::uint64_t start_tick = 0;
        std::uint8_t velocity = 0;
    };
    std::uint16_t ticks_per_beat_;
    std::array<std::optional<OpenNote>, 16 * 128> open_{};
};

// Calls visit(message, tick) for each channel message of a track. Every event
// advances the tick, including the meta and sysex events that are skipped.
template <class Visit>
void for_each_channel_message(const SmfTrack& track, Visit&& visit) {
    std::uint64_t tick = 0;
    for (const SmfEvent& event : track.events) {
        tick += event.delta_ticks;
        if (auto* message = std::get_if<SmfChannelMessage>(&event.body)) visit(*message, tick);
    }
}

Result<SmfFile> read_smf_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, kMaxMidiFileBytes);
    if (!bytes) return fail(bytes.error());
    auto file = parse_smf(*bytes);
    if (!file) return fail("midi parse error: " + file.error());
    return file;
}

}  // namespace

float ticks_to_beats(std::uint64_t ticks, std::uint16_t ticks_per_beat) {
    return static_cast<float>(ticks) / static_cast<float>(ticks_per_beat);
}

PianoRollNote note_from_ticks(std::uint64_t start_tick, std::uint64_t duration_ticks, std::uint8_t midi_note,
                              std::uint8_t velocity, std::uint16_t ticks_per_beat) {
    float start = ticks_to_beats(start_tick, ticks_per_beat);
    float length = std::max(ticks_to_beats(duration_ticks, ticks_per_beat), min_imported_length_beats);
    return new_piano_roll_note(start, length, midi_note, velocity);
}

Result<std::vector<std::uint8_t>> midi_file_bytes(const std::vector<PianoRollNote>& notes,
                                                  std::uint16_t ticks_per_quarter) {
    auto file = smf_from_notes(notes, ticks_per_quarter);
    if (!file) return fail(file.error());
    return encode_smf(*file);
}

Result<void> export_midi_file(const std::filesystem::path& path, const std::vector<PianoRollNote>& notes,
                              std::uint16_t ticks_per_quarter) {
    auto bytes = midi_file_bytes(notes, ticks_per_quarter);
    if (!bytes) return fail(bytes.error());
    return write_file_atomically(path, *bytes);
}

std::vector<ImportedMidiTrack> midi_tracks_from_smf(const SmfFile& file) {
    const std::uint16_t ticks_per_beat = ticks_per_beat_of(file);
    std::vector<ImportedMidiTrack> result;
    for (std::size_t index = 0; index < file.tracks.size(); ++index) {
        ImportedMidiTrack imported;
        imported.track_index = index;
        OpenNotes open_notes(ticks_per_beat);
        for_each_channel_message(file.tracks[index], [&](const SmfChannelMessage& message, std::uint64_t tick) {
            if (message.channel == drum_channel) imported.is_drum = true;
            if (auto note = open_notes.apply(message, tick)) imported.notes.push_back(*note);
            if (message.kind == SmfMessageKind::ControlChange && message.data1 == portamento_controller) {
                float value = std::clamp(static_cast<float>(message.data2) / 127.0f, 0.0f, 1.0f);
                imported.controller_points.push_back(
                    MidiControllerPoint{ticks_to_beats(tick, ticks_per_beat), value, portamento_controller});
            }
            if (message.kind == SmfMessageKind::ProgramChange) imported.program = message.data1;
        });
        // Notes still open here are dropped with the table; a track without
        // notes is dropped with its controllers and program.
        if (!imported.notes.empty()) result.push_back(std::move(imported));
    }
    return result;
}

std::vector<MidiChannelNotes> midi_channels_from_smf(const SmfFile& file) {
    const std::uint16_t ticks_per_beat = ticks_per_beat_of(file);
    std::map<std::uint8_t, std::vector<PianoRollNote>> notes_by_channel;  // ordered by channel
    std::array<std::optional<std::uint8_t>, 16> program_by_channel{};
    for (const SmfTrack& track : file.tracks) {
        OpenNotes open_notes(ticks_per_beat);  // a note never spans two tracks
        for_each_channel_message(track, [&](const SmfChannelMessage& message, std::uint64_t tick) {
            if (auto note = open_notes.apply(message, tick)) notes_by_channel[message.channel].push_back(*note);
            if (message.kind == SmfMessageKind::ProgramChange) program_by_channel[message.channel & 0x0F] = message.data1;
        });
    }
    std::vector<MidiChannelNotes> result;
    for (auto& [channel, notes] : notes_by_channel) {
        result.push_back(MidiChannelNotes{channel, std::move(notes), program_by_channel[channel & 0x0F]});
    }
    return result;
}

Result<std::vector<ImportedMidiTrack>> import_midi_tracks(const std::filesystem::path& path) {
    auto file = read_smf_file(path);
    if (!file) return fail(file.error());
    return midi_tracks_from_smf(*file);
}

Result<std::vector<MidiChannelNotes>> import_midi_channels(const std::filesystem::path& path) {
    auto file = read_smf_file(path);
    if (!file) return fail(file.error());
    return midi_channels_from_smf(*file);
}

}  // namespace velmora
