#pragma once
// A track's notes ordered by the beats of their note-ons and note-offs, so
// that a block looks only at the notes with an event in it instead of at
// every note of the song. The index is made where the notes are handed to
// the engine, never on the audio thread; it is kept in beats, not samples,
// so it holds at any tempo and for any block order (seeks, loop wraps).

#include <cstdint>
#include <memory>
#include <vector>

#include "app/plugins/midi_event.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

struct NoteIndex {
    struct Mark {
        float beat = 0.0f;       // rounds to the event's sample, or to the sample before it
        std::uint32_t note = 0;  // position in the note list
    };
    std::vector<Mark> marks;  // two per note, by beat
};

NoteIndex index_notes(const std::vector<PianoRollNote>& notes);

// Appends the note events of [block_start, block_end) exactly as
// collect_clip_note_events appends them for the whole list (the same events
// in the same order). `positions` is the caller's working list; nothing is
// allocated once it has room for the block's notes.
void collect_indexed_note_events(const std::vector<PianoRollNote>& notes, const NoteIndex& index,
                                 std::uint64_t block_start, std::uint64_t block_end, double samples_per_beat,
                                 std::vector<std::uint32_t>& positions, std::vector<MidiEvent>& out);

// A track's notes with their index: one immutable snapshot behind one shared
// handle, so the two always agree. Copying it copies the handle only.
class NoteList {
public:
    NoteList() = default;
    explicit NoteList(std::vector<PianoRollNote> notes);

    explicit operator bool() const { return snapshot_ != nullptr; }
    const std::vector<PianoRollNote>& operator*() const { return snapshot_->notes; }
    const std::vector<PianoRollNote>* operator->() const { return &snapshot_->notes; }
    const NoteIndex& index() const { return snapshot_->index; }
    // The snapshot's shared handle, for parking it (retired_handles.h).
    std::shared_ptr<const void> handle() const { return snapshot_; }

private:
    struct Snapshot {
        std::vector<PianoRollNote> notes;
        NoteIndex index;
    };
    std::shared_ptr<const Snapshot> snapshot_;
};

}  // namespace velmora
