#pragma once
// The MIDI events of one block: note events of a note list, the resets of a
// playback start or loop wrap, and the time order in which an instrument
// receives them.

#include <cstdint>
#include <span>
#include <vector>

#include "app/plugins/midi_event.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

// round(beats x samples per beat), halves away from zero, negative to 0,
// saturating at the largest 64-bit value.
std::uint64_t beats_to_sample(double beats, double samples_per_beat);

// The samples of a note's note-on and note-off. A note whose end rounds onto
// its start ends one sample later.
struct NoteEventSamples {
    std::uint64_t on = 0;
    std::uint64_t off = 0;
};
NoteEventSamples note_event_samples(const PianoRollNote& note, double samples_per_beat);

// Appends the note-on and note-off of one note that fall in [block_start,
// block_end), channel 0, offsets from block_start: the note-on first.
void append_note_events(const PianoRollNote& note, std::uint64_t block_start, std::uint64_t block_end,
                        double samples_per_beat, std::vector<MidiEvent>& out);

// Appends the note-ons and note-offs of `notes` that fall in [block_start,
// block_end), channel 0, offsets from block_start. A note whose end rounds
// onto its start ends one sample later.
void collect_clip_note_events(const std::vector<PianoRollNote>& notes, std::uint64_t block_start,
                              std::uint64_t block_end, double samples_per_beat, std::vector<MidiEvent>& out);

// Appends a note-off of each of the 128 keys on `channel`, at offset 0.
void append_note_offs_for_every_key(std::vector<MidiEvent>& out, std::uint8_t channel = 0);

// Queues a note-off of every key on channel 0 unless the queue already ends
// with exactly that, so repeated silencing between two blocks cannot make
// the queue grow without bound.
void queue_note_offs_for_every_key(std::vector<MidiEvent>& queue);

// Appends what silences an instrument when playback starts (control changes
// 120 and 123 and note-offs of every key, on every channel) or when the loop
// wraps (note-offs of every key on channel 0); all at offset 0.
void append_reset_events(bool restart, bool looped, std::vector<MidiEvent>& out);

// Puts events in time order, stable; at one offset, note-offs and control
// changes come before note-ons, so a key released and struck again at the
// same sample sounds. Allocates nothing, and takes n log² n steps at most.
void sort_events_in_time_order(std::span<MidiEvent> events);

}  // namespace velmora
