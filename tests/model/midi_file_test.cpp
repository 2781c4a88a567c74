// Note lists to and from MIDI files on disk: which events are written, how
// events become notes per track and per channel, and the failures.

#include "app/model/midi_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace velmora {

// Readable notes in failure messages (found by argument-dependent lookup).
static void PrintTo(const PianoRollNote& note, std::ostream* out) {
    *out << "{start " << note.start_beats << ", length " << note.length_beats << ", key " << int(note.midi_note)
         << ", velocity " << int(note.velocity) << "}";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system temporary folder, removed with its contents.
class TempFolder {
public:
    // Two random numbers in the name keep tests that run at the same time out of each other's
    // folders.
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-midi-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    // The error_code overload does not report a failed removal by throwing; an exception leaving a
    // destructor would end the whole test program.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Builds the path without creating anything. An empty name gives the folder itself with a
    // trailing separator, which the rename failure test uses.
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Stream buffer iterators deliver raw bytes and skip no white space. A file that cannot be opened
// reads as an empty list.
Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening for output truncates an existing file, and binary mode keeps bytes equal to line breaks
// unchanged.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A failing ASSERT returns from this helper alone, so the calling test goes on without the file
// having been written.
void write_smf(const std::filesystem::path& path, const SmfFile& file) {
    auto bytes = encode_smf(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    write_bytes(path, *bytes);
}

// Goes through the same factory as the model code, so note fields without an argument here hold
// its defaults and whole notes can be compared with ==.
PianoRollNote note(float start, float length, std::uint8_t key, std::uint8_t velocity = 100) {
    return new_piano_roll_note(start, length, key, velocity);
}

// A channel message of a written file with its absolute tick.
struct WrittenMessage {
    // Absolute ticks let a test state when an event happens without adding up the deltas before
    // it.
    std::uint64_t tick;
    SmfMessageKind kind;
    std::uint8_t key;
    std::uint8_t velocity;
    bool operator==(const WrittenMessage&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const WrittenMessage& m) {
        return out << "{tick " << m.tick << (m.kind == SmfMessageKind::NoteOn ? ", on " : ", off ") << int(m.key)
                   << ", velocity " << int(m.velocity) << "}";
    }
};

// Looks at the first track only, which is enough for exported files because the exporter writes a
// single track.
std::vector<WrittenMessage> written_messages(const std::filesystem::path& path) {
    auto parsed = parse_smf(read_bytes(path));
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    std::vector<WrittenMessage> messages;
    // After a failed parse the empty list also makes the caller's comparison fail, without reading
    // a missing result.
    if (!parsed.ok() || parsed->tracks.empty()) return messages;
    std::uint64_t tick = 0;
    for (const SmfEvent& event : parsed->tracks[0].events) {
        // The delta is added before the event type is looked at, because an event that is skipped
        // still moves the time of those after it.
        tick += event.delta_ticks;
        if (auto* m = std::get_if<SmfChannelMessage>(&event.body)) messages.push_back({tick, m->kind, m->data1, m->data2});
    }
    return messages;
}

WrittenMessage on_at(std::uint64_t tick, std::uint8_t key, std::uint8_t velocity = 100) {
    return {tick, SmfMessageKind::NoteOn, key, velocity};
}
// The exporter writes Note Offs with release velocity 0, so no parameter is needed for it.
WrittenMessage off_at(std::uint64_t tick, std::uint8_t key) { return {tick, SmfMessageKind::NoteOff, key, 0}; }

// Reads an exported or hand-made file back through the real importer, for tests that expect
// exactly one track with notes.
std::vector<PianoRollNote> reimported_notes(const std::filesystem::path& path) {
    auto tracks = import_midi_tracks(path);
    EXPECT_TRUE(tracks.ok()) << tracks.error();
    // Returning early keeps front() from being called on an empty list.
    if (!tracks.ok() || tracks->empty()) return {};
    EXPECT_EQ(tracks->size(), 1u);
    return tracks->front().notes;
}

// Event builders for hand-made import fixtures.
SmfEvent on(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity = 100) {
    // The first argument is the gap in ticks since the previous event of the same track, not an
    // absolute time. Channels count from 0.
    return {delta, SmfChannelMessage{SmfMessageKind::NoteOn, channel, key, velocity}};
}
SmfEvent off(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t release = 0) {
    return {delta, SmfChannelMessage{SmfMessageKind::NoteOff, channel, key, release}};
}
SmfEvent controller(std::uint32_t delta, std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
    return {delta, SmfChannelMessage{SmfMessageKind::ControlChange, channel, number, value}};
}
SmfEvent program(std::uint32_t delta, std::uint8_t channel, std::uint8_t number) {
    // A program change has a single data byte, so the second one is just filled with 0.
    return {delta, SmfChannelMessage{SmfMessageKind::ProgramChange, channel, number, 0}};
}
SmfEvent pitch_bend(std::uint32_t delta, std::uint8_t channel) {
    return {delta, SmfChannelMessage{SmfMessageKind::PitchBend, channel, 0, 0x40}};
}
SmfEvent tempo(std::uint32_t delta) { return {delta, SmfMetaEvent{0x51, {0x07, 0xA1, 0x20}}}; }
SmfEvent text(std::uint32_t delta) { return {delta, SmfMetaEvent{0x01, {'x'}}}; }
SmfEvent sysex(std::uint32_t delta) { return {delta, SmfSysexEvent{0xF0, {0x7E, 0xF7}}}; }
// Added by file_with_tracks to each track, so fixtures list only the events that matter to them.
SmfEvent end_of_track() { return {0, SmfMetaEvent{smf_meta_end_of_track, {}}}; }

// With the default of 480 ticks per quarter, a delta of 240 is half a beat. A single track gives
// format 0, which is defined to hold just one; other counts give format 1.
SmfFile file_with_tracks(std::vector<std::vector<SmfEvent>> tracks, SmfDivision division = SmfMetricalDivision{480}) {
    SmfFile file;
    file.format = tracks.size() == 1 ? 0 : 1;
    file.division = division;
    // The lists were taken by value, so each can be extended and then moved into the file without
    // touching the caller's events.
    for (auto& events : tracks) {
        events.push_back(end_of_track());
        file.tracks.push_back(SmfTrack{std::move(events)});
    }
    return file;
}

// ---------------------------------------------------------------- export

TEST(MidiExport, WritesOneNoteAsExactBytesAndReadsItBack) {
    TempFolder folder;
    auto path = folder.file("one.mid");
    ASSERT_TRUE(export_midi_file(path, {note(1.0f, 0.5f, 60, 100)}, 480).ok());

    // Deltas use seven bits per byte, with the high bit set on all but the last: 0x83 0x60 is 3 ×
    // 128 + 96 = 480, and 0x81 0x70 is 128 + 112 = 240. The track length 0x0E counts 5 + 5 + 4 =
    // 14 bytes, and the division 0x01E0 is 480.
    const Bytes expected = {
        'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01, 0xE0,  //
        'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x0E,                                      //
        0x83, 0x60, 0x90, 0x3C, 0x64,  // delta 480, Note On 60 velocity 100
        0x81, 0x70, 0x80, 0x3C, 0x00,  // delta 240, Note Off 60
        0x00, 0xFF, 0x2F, 0x00,        // End of Track
    };
    EXPECT_EQ(read_bytes(path), expected);

    auto tracks = import_midi_tracks(path);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_EQ(tracks->front().track_index, 0u);
    // Beats are whole ticks here: 480 / 480 = 1.0 and 240 / 480 = 0.5, so the notes compare
    // exactly.
    EXPECT_EQ(tracks->front().notes, std::vector<PianoRollNote>{note(1.0f, 0.5f, 60, 100)});
    EXPECT_FALSE(tracks->front().is_drum);
    EXPECT_FALSE(tracks->front().program.has_value());
    EXPECT_TRUE(tracks->front().controller_points.empty());
}

// No notes is not a failure: the result is still a valid file of 14 header bytes, 8 bytes of track
// head and a 4-byte End of Track.
TEST(MidiExport, EmptyListWritesOnlyEndOfTrack) {
    TempFolder folder;
    auto path = folder.file("empty.mid");
    ASSERT_TRUE(export_midi_file(path, {}, 480).ok());
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(read_bytes(path), expected);
}

TEST(MidiExport, ReplacesAnExistingFile) {
    TempFolder folder;
    auto path = folder.file("again.mid");
    // The old content is longer than the 26 bytes to come, so overwriting without replacing the
    // file would leave a tail that the size check catches.
    write_bytes(path, Bytes(1000, 0xAA));
    ASSERT_TRUE(export_midi_file(path, {}, 480).ok());
    EXPECT_EQ(read_bytes(path).size(), 26u);
}

TEST(MidiExport, RoundsTicksHalfAwayFromZeroAndClampsNegativeAndNaNToZero) {
    struct Case {
        const char* name;
        float start;
        float length;
        std::uint16_t ticks_per_quarter;
        std::uint64_t on_tick;
        std::uint64_t off_tick;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The end tick comes from start plus length before clamping: for start -1 and length 2 the end
    // is beat 1, tick 480, not 960. At 2 ticks per quarter, start 0.25 is tick 0.5, rounded to 1,
    // and end 0.75 is tick 1.5, rounded to 2. A NaN start makes the end NaN too, so both become 0.
    const std::vector<Case> cases = {
        {"plain", 1.0f, 0.5f, 480, 480, 720},
        {"halves round up, not to even", 0.5f, 2.0f, 1, 1, 3},
        {"2.5 rounds to 3", 2.5f, 1.0f, 1, 3, 4},
        {"quarter ticks at 2 per quarter", 0.25f, 0.5f, 2, 1, 2},
        {"negative start", -1.0f, 2.0f, 480, 0, 480},
        {"entirely negative", -2.0f, 1.0f, 480, 0, 0},
        {"not a number", nan, 1.0f, 480, 0, 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto path = folder.file("ticks.mid");
        ASSERT_TRUE(export_midi_file(path, {note(c.start, c.length, 60)}, c.ticks_per_quarter).ok()) << c.name;
        EXPECT_EQ(written_messages(path), (std::vector<WrittenMessage>{on_at(c.on_tick, 60), off_at(c.off_tick, 60)}))
            << c.name;
    }
}

// MIDI data bytes have seven bits, and a byte of 128 or more would be read as a status byte. The
// values are limited, not masked: masking would turn key 130 into key 2.
TEST(MidiExport, ClampsKeyAndVelocityTo127) {
    TempFolder folder;
    auto path = folder.file("clamp.mid");
    ASSERT_TRUE(export_midi_file(path, {note(0.0f, 1.0f, 130, 200)}, 480).ok());
    EXPECT_EQ(written_messages(path), (std::vector<WrittenMessage>{on_at(0, 127, 127), off_at(480, 127)}));
}

// Whatever the list order, a key released and struck again at one tick must
// read back as two notes; a zero-length note keeps its On before its Off.
TEST(MidiExport, OrdersEventsSoThatEveryNoteReadsBack) {
    struct Case {
        const char* name;
        std::vector<PianoRollNote> written;
        std::vector<PianoRollNote> read_back;  // in closing order
    };
    // Different velocities show which On was paired with which Off. Zero-length notes come back as
    // 0.25 beats because the importer has that minimum length, not because of what was written.
    const std::vector<Case> cases = {
        {"notes given in reverse order",
         {note(2.0f, 1.0f, 64), note(1.0f, 1.0f, 62), note(0.0f, 1.0f, 60)},
         {note(0.0f, 1.0f, 60), note(1.0f, 1.0f, 62), note(2.0f, 1.0f, 64)}},
        {"same key meeting, earlier note listed first",
         {note(0.0f, 1.0f, 60, 90), note(1.0f, 1.0f, 60, 80)},
         {note(0.0f, 1.0f, 60, 90), note(1.0f, 1.0f, 60, 80)}},
        {"same key meeting, later note listed first",
         {note(1.0f, 1.0f, 60, 80), note(0.0f, 1.0f, 60, 90)},
         {note(0.0f, 1.0f, 60, 90), note(1.0f, 1.0f, 60, 80)}},
        {"zero-length note", {note(1.0f, 0.0f, 60)}, {note(1.0f, 0.25f, 60)}},
        {"zero-length note where a note of its key ends and another starts",
         {note(1.0f, 1.0f, 60, 80), note(1.0f, 0.0f, 60, 70), note(0.0f, 1.0f, 60, 90)},
         {note(0.0f, 1.0f, 60, 90), note(1.0f, 0.25f, 60, 70), note(1.0f, 1.0f, 60, 80)}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto path = folder.file("order.mid");
        ASSERT_TRUE(export_midi_file(path, c.written, 480).ok()) << c.name;
        // Notes are read back in the order in which they close, so the expected lists are sorted
        // by end and not by their place in the input.
        EXPECT_EQ(reimported_notes(path), c.read_back) << c.name;
    }
}

TEST(MidiExport, AtOneTickWritesEndsThenZeroLengthPairsThenStarts) {
    TempFolder folder;
    auto path = folder.file("one-tick.mid");
    // Four of the five notes have an event at tick 480 that competes with another note's. The
    // starting note is listed first yet must be written last, while 62 stays before 61: within a
    // group the list order counts, not the key.
    std::vector<PianoRollNote> notes = {
        note(1.0f, 1.0f, 60),  // starts at 480
        note(1.0f, 0.0f, 62),  // zero length at 480
        note(0.0f, 1.0f, 64),  // ends at 480
        note(1.0f, 0.0f, 61),  // zero length at 480
        note(0.5f, 0.5f, 65),  // ends at 480
    };
    ASSERT_TRUE(export_midi_file(path, notes, 480).ok());
    EXPECT_EQ(written_messages(path), (std::vector<WrittenMessage>{
                                          on_at(0, 64), on_at(240, 65),                      //
                                          off_at(480, 64), off_at(480, 65),                  // ends
                                          on_at(480, 62), off_at(480, 62),                   // zero-length pairs
                                          on_at(480, 61), off_at(480, 61),                   //
                                          on_at(480, 60),                                    // starts
                                          off_at(960, 60)}));
}

// A Note Off placed before its own Note On would release another note of the
// same key early and leave a stuck Note On behind.
TEST(MidiExport, NegativeLengthIsWrittenAsZeroLength) {
    TempFolder folder;
    auto path = folder.file("negative.mid");
    // Taken literally, the second note would end at beat 2.0 − 1.5 = 0.5, tick 240, in the middle
    // of the first note of the same key. Its end is moved up to its start at tick 960 instead.
    ASSERT_TRUE(export_midi_file(path, {note(0.0f, 1.0f, 60), note(2.0f, -1.5f, 60)}, 480).ok());
    EXPECT_EQ(written_messages(path),
              (std::vector<WrittenMessage>{on_at(0, 60), off_at(480, 60), on_at(960, 60), off_at(960, 60)}));
    EXPECT_EQ(reimported_notes(path), (std::vector<PianoRollNote>{note(0.0f, 1.0f, 60), note(2.0f, 0.25f, 60)}));
}

// A delta has at most four bytes of seven bits, so the largest is 268435455. The limit applies to
// the gap between neighbouring events, not to the length of the piece.
TEST(MidiExport, FailsWithoutWritingWhenAGapExceedsTheLargestDelta) {
    struct Case {
        const char* name;
        std::vector<PianoRollNote> notes;
        std::uint16_t ticks_per_quarter;
    };
    // In the first case the gap is 288000000 − 480 = 287999520 ticks, just over the limit; 300000
    // beats at 960 per quarter give 288000000. The last two cases go further, to check that the
    // size is tested before the number is narrowed to an integer that cannot hold it.
    const std::vector<Case> cases = {
        {"gap between two notes", {note(0.0f, 1.0f, 60), note(600000.0f, 1.0f, 60)}, 480},
        {"first note far from 0", {note(300000.0f, 1.0f, 60)}, 960},
        {"long note", {note(0.0f, 600000.0f, 60)}, 480},
        {"gap of exactly 2^32 ticks, which 32 bits would wrap to 0", {note(4294967296.0f, 0.0f, 60)}, 1},
        {"start beyond 64 bits of ticks", {note(1e30f, 1.0f, 60)}, 480},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto fresh = folder.file("fresh.mid");
        auto existing = folder.file("existing.mid");
        // Known content shows below that a failed export leaves an existing file as it was.
        write_bytes(existing, {'k', 'e', 'e', 'p'});

        auto result = export_midi_file(fresh, c.notes, c.ticks_per_quarter);
        ASSERT_FALSE(result.ok()) << c.name;
        // The word in the message ties the failure to the delta limit and not to some other cause,
        // such as the folder.
        EXPECT_NE(result.error().find("delta"), std::string::npos) << c.name << ": " << result.error();
        EXPECT_FALSE(std::filesystem::exists(fresh)) << c.name;

        EXPECT_FALSE(export_midi_file(existing, c.notes, c.ticks_per_quarter).ok()) << c.name;
        EXPECT_EQ(read_bytes(existing), (Bytes{'k', 'e', 'e', 'p'})) << c.name;
    }
}

// Its low 15 bits are 0, which no reader can divide by.
TEST(MidiExport, FailsWithoutWritingForAZeroDivision) {
    TempFolder folder;
    // The top bit of the division marks timecode and is no part of the tick count, so 0x8000
    // leaves 0 ticks per quarter just as 0 does. The element type is spelled out because the list
    // needs one common type.
    for (std::uint16_t ticks : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
        auto path = folder.file("zero.mid");
        EXPECT_FALSE(export_midi_file(path, {note(0.0f, 1.0f, 60)}, ticks).ok()) << ticks;
        EXPECT_FALSE(std::filesystem::exists(path)) << ticks;
    }
}

// ---------------------------------------------------------------- tracks

TEST(MidiImportTracks, ReadsEachTrackOfAFormat1File) {
    TempFolder folder;
    auto path = folder.file("song.mid");
    // In the second track, the text event moves time to tick 240 and the sysex to 480, so the note
    // runs from beat 0.5 to 1.0. The last controller comes 480 ticks later, at beat 2.0. Both are
    // wrong if the deltas of skipped events are lost.
    write_smf(path, file_with_tracks({
                        {tempo(0), tempo(1920)},  // tempo map only: dropped
                        {
                            text(240),  // skipped events still move the tick
                            on(0, 0, 60, 90),
                            program(0, 0, 5),
                            controller(0, 0, 65, 0),
                            sysex(240),
                            controller(0, 0, 65, 64),
                            controller(0, 0, 7, 100),  // other controllers are ignored
                            off(0, 0, 60, 64),
                            program(0, 0, 7),
                            controller(480, 0, 65, 127),
                            pitch_bend(0, 0),
                        },
                        {controller(0, 1, 65, 127), program(0, 1, 3)},  // controllers only: dropped
                        {on(0, 9, 36), off(120, 9, 36)},              // every track starts at tick 0
                    }));
    auto tracks = import_midi_tracks(path);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    // Two of the four tracks hold no notes and are left out; this check also guards the indexing
    // below.
    ASSERT_EQ(tracks->size(), 2u);

    const ImportedMidiTrack& melody = (*tracks)[0];
    // The index is the track's position in the file, so dropped tracks leave gaps: the two results
    // have 1 and 3.
    EXPECT_EQ(melody.track_index, 1u);
    EXPECT_EQ(melody.notes, std::vector<PianoRollNote>{note(0.5f, 0.5f, 60, 90)});
    // Programs 5 and 7 both occur in the track, and the later one wins.
    EXPECT_EQ(melody.program, std::optional<std::uint8_t>(7));
    EXPECT_FALSE(melody.is_drum);
    ASSERT_EQ(melody.controller_points.size(), 3u);
    const float expected_beats[] = {0.5f, 1.0f, 2.0f};
    // Controller values are scaled from 0–127 to 0–1, so 64 becomes about 0.504 and not exactly
    // one half.
    const float expected_values[] = {0.0f, 64.0f / 127.0f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(melody.controller_points[i].beat, expected_beats[i]) << i;
        EXPECT_FLOAT_EQ(melody.controller_points[i].value, expected_values[i]) << i;
        EXPECT_EQ(melody.controller_points[i].controller, 65) << i;
    }

    const ImportedMidiTrack& drums = (*tracks)[1];
    EXPECT_EQ(drums.track_index, 3u);
    EXPECT_EQ(drums.notes, std::vector<PianoRollNote>{note(0.0f, 0.25f, 36)});
    EXPECT_TRUE(drums.is_drum);
    // The program change in the track before belongs to that track alone and is not carried over.
    EXPECT_FALSE(drums.program.has_value());
    EXPECT_TRUE(drums.controller_points.empty());
}

TEST(MidiImportTracks, AnyChannelMessageOnChannel9MarksADrumTrack) {
    TempFolder folder;
    auto path = folder.file("drum.mid");
    // The notes are on channel 0 and just the pitch bend is on channel 9, so the drum mark cannot
    // come from the notes. Counted from 0, channel 9 is the tenth, which General MIDI reserves for
    // percussion.
    write_smf(path, file_with_tracks({{pitch_bend(0, 9), on(0, 0, 60), off(480, 0, 60)}}));
    auto tracks = import_midi_tracks(path);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_TRUE(tracks->front().is_drum);
}

TEST(MidiImportTracks, PairsNoteOnsWithNoteOffs) {
    struct Case {
        const char* name;
        std::vector<SmfEvent> events;
        std::vector<PianoRollNote> notes;
    };
    // At most one note per channel and key is open. In the first case the On at tick 480 replaces
    // the one from tick 0, the Off at 960 closes it as beat 1.0 to 2.0, and the last Off finds
    // nothing open. In the third, 60 ticks are 0.125 beats, raised to 0.25.
    const std::vector<Case> cases = {
        {"overlapping notes of one key: second On to first Off",
         {on(0, 0, 60, 90), on(480, 0, 60, 80), off(480, 0, 60), off(480, 0, 60)},
         {note(1.0f, 1.0f, 60, 80)}},
        {"a note left open is lost", {on(0, 0, 60), on(0, 0, 62), off(480, 0, 62)}, {note(0.0f, 1.0f, 62)}},
        {"a short note lasts a quarter beat", {on(0, 0, 60), off(60, 0, 60)}, {note(0.0f, 0.25f, 60)}},
        {"Note On of velocity 0 closes; release velocity ignored",
         {on(0, 0, 60, 90), on(480, 0, 60, 0), on(0, 0, 62, 70), off(240, 0, 62, 127)},
         {note(0.0f, 1.0f, 60, 90), note(1.0f, 0.5f, 62, 70)}},
        {"a Note Off of a key that is not open is ignored",
         {off(0, 0, 60), on(0, 0, 60, 0), on(0, 0, 60), off(480, 0, 60)},
         {note(0.0f, 1.0f, 60)}},
        {"one key on two channels is two notes",
         {on(0, 0, 60), on(240, 1, 60, 50), off(240, 0, 60), off(240, 1, 60)},
         {note(0.0f, 1.0f, 60), note(0.5f, 1.0f, 60, 50)}},
        {"notes in closing order", {on(0, 0, 60), on(0, 0, 62), off(240, 0, 62), off(240, 0, 60)},
         {note(0.0f, 0.5f, 62), note(0.0f, 1.0f, 60)}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        auto path = folder.file("pairs.mid");
        write_smf(path, file_with_tracks({c.events}));
        EXPECT_EQ(reimported_notes(path), c.notes) << c.name;
    }
}

TEST(MidiImportTracks, ReadsTimecodeDivisionAs480TicksPerQuarter) {
    TempFolder folder;
    auto path = folder.file("timecode.mid");
    // The 25 and 40 of the timecode do not enter the result: tick 480 is read as beat 1.0 and 240
    // ticks as half a beat.
    write_smf(path, file_with_tracks({{on(480, 0, 60), off(240, 0, 60)}}, SmfTimecodeDivision{25, 40}));
    EXPECT_EQ(reimported_notes(path), std::vector<PianoRollNote>{note(1.0f, 0.5f, 60)});
}

TEST(MidiImportTracks, ReadsRunningStatus) {
    TempFolder folder;
    auto path = folder.file("running.mid");
    // Written as raw bytes so that the status bytes are certain to be left out: 0x91 stays in
    // force for the three messages after it. The first key closes after 0x60 = 96 ticks, one beat,
    // and the second 0x30 = 48 ticks later, at 1.5 beats.
    write_bytes(path, {
                          'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x00, 0x60,  // 96 ticks per quarter
                          'M', 'T', 'r', 'k', 0, 0, 0, 17,                         //
                          0x00, 0x91, 0x3C, 0x50,  // Note On, channel 1
                          0x00, 0x40, 0x51,        // running: second key
                          0x60, 0x3C, 0x00,        // running Note On velocity 0 closes the first
                          0x30, 0x40, 0x00,        // and the second
                          0x00, 0xFF, 0x2F, 0x00,
                      });
    EXPECT_EQ(reimported_notes(path),
              (std::vector<PianoRollNote>{note(0.0f, 1.0f, 0x3C, 0x50), note(0.0f, 1.5f, 0x40, 0x51)}));
}

// Tempo and controller data without notes give an empty list, which counts as success and not as a
// failure.
TEST(MidiImportTracks, FileWithoutNotesGivesNoTracks) {
    TempFolder folder;
    auto path = folder.file("no-notes.mid");
    write_smf(path, file_with_tracks({{tempo(0)}, {controller(0, 0, 65, 127)}}));
    auto tracks = import_midi_tracks(path);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    EXPECT_TRUE(tracks->empty());
}

// ---------------------------------------------------------------- channels

TEST(MidiImportChannels, CollectsNotesPerChannelSortedByChannel) {
    TempFolder folder;
    auto path = folder.file("channels.mid");
    // Time restarts at 0 in each track: key 60 sounds from tick 480 to 960 in the first, key 62
    // from 0 to 240 in the second. Open notes belong to their track, so the Off for key 50 at the
    // start of the second one closes nothing.
    write_smf(path, file_with_tracks({
                        {on(0, 9, 36), off(480, 9, 36), on(0, 0, 60), program(0, 0, 3), off(480, 0, 60),
                         on(0, 2, 50)},  // left open at the end of the track
                        {off(0, 2, 50),  // never closes a note of another track
                         on(0, 0, 62), off(240, 0, 62), program(0, 0, 8), program(0, 5, 1)},
                        {program(0, 9, 12)},
                    }));
    auto channels = import_midi_channels(path);
    ASSERT_TRUE(channels.ok()) << channels.error();
    // Channels 2 and 5 are missing because neither has a finished note; a program change alone
    // does not create a channel.
    ASSERT_EQ(channels->size(), 2u);

    EXPECT_EQ((*channels)[0].channel, 0);
    // Notes follow the order of the tracks in the file and are not sorted by start, so beat 1.0
    // stands before beat 0.0.
    EXPECT_EQ((*channels)[0].notes, (std::vector<PianoRollNote>{note(1.0f, 1.0f, 60), note(0.0f, 0.5f, 62)}));
    EXPECT_EQ((*channels)[0].program, std::optional<std::uint8_t>(8));  // last in the file wins

    EXPECT_EQ((*channels)[1].channel, 9);
    EXPECT_EQ((*channels)[1].notes, std::vector<PianoRollNote>{note(0.0f, 1.0f, 36)});
    EXPECT_EQ((*channels)[1].program, std::optional<std::uint8_t>(12));  // from a track without notes
}

TEST(MidiImportChannels, FileWithoutTracksGivesNoChannels) {
    TempFolder folder;
    auto path = folder.file("no-tracks.mid");
    // Just the 14-byte header, format 1 with a track count of 0. Both importers accept it and
    // return empty lists.
    write_bytes(path, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0x01, 0xE0});
    auto channels = import_midi_channels(path);
    ASSERT_TRUE(channels.ok()) << channels.error();
    EXPECT_TRUE(channels->empty());
    auto tracks = import_midi_tracks(path);
    ASSERT_TRUE(tracks.ok()) << tracks.error();
    EXPECT_TRUE(tracks->empty());
}

// ---------------------------------------------------------------- failures

TEST(MidiFiles, ReportTheSystemDescriptionOfFileFailures) {
    TempFolder folder;
    auto missing = folder.file("missing.mid");
    // The exporter does not create missing parent folders, so this target must fail.
    auto in_missing_folder = folder.file("no-such-folder") / "out.mid";

    auto tracks = import_midi_tracks(missing);
    ASSERT_FALSE(tracks.ok());
    // File failures give the system's text without the "midi parse error: " prefix, so the two
    // kinds of failure can be told apart.
    EXPECT_EQ(tracks.error(), std::strerror(ENOENT));
    auto channels = import_midi_channels(missing);
    ASSERT_FALSE(channels.ok());
    EXPECT_EQ(channels.error(), std::strerror(ENOENT));

    auto written = export_midi_file(in_missing_folder, {note(0.0f, 1.0f, 60)}, 480);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), std::strerror(ENOENT));

    // The temporary file is written beside the target; renaming it onto a
    // folder fails and leaves nothing behind.
    auto onto_folder = export_midi_file(folder.file(""), {}, 480);
    ASSERT_FALSE(onto_folder.ok());
    // Which of the two codes a rename onto a folder gives depends on the system, so both are
    // accepted.
    EXPECT_TRUE(onto_folder.error() == std::strerror(EISDIR) || onto_folder.error() == std::strerror(ENOTDIR))
        << onto_folder.error();
    // The target was the test folder itself, so a leftover temporary file would show up in it.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("")));
}

TEST(MidiFiles, ReportParseFaultsWithThePrefix) {
    // The faults lie at three depths: no header at all, a header with an unusable division, and a
    // track that claims 0x0100 = 256 bytes where none follow.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"not MIDI", {'h', 'e', 'l', 'l', 'o'}},
        {"division of 0", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k', 0, 0, 0, 0}},
        {"track past the end", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        TempFolder folder;
        auto path = folder.file("bad.mid");
        write_bytes(path, bytes);
        auto tracks = import_midi_tracks(path);
        ASSERT_FALSE(tracks.ok()) << name;
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix.
        EXPECT_EQ(tracks.error().rfind("midi parse error: ", 0), 0u) << name << ": " << tracks.error();
        // The text must be longer than the prefix, so that some description of the fault follows
        // it.
        EXPECT_GT(tracks.error().size(), std::strlen("midi parse error: ")) << name;
        auto channels = import_midi_channels(path);
        ASSERT_FALSE(channels.ok()) << name;
        // Both importers must report the same fault in the same words.
        EXPECT_EQ(channels.error(), tracks.error()) << name;
    }
}

// ---------------------------------------------------------------- conversions

TEST(MidiConversions, TicksBecomeBeatsWithAQuarterBeatMinimumLength) {
    // 720 / 480 = 1.5. This conversion has no minimum, so 0 ticks stay 0 beats; the quarter beat
    // applies to note lengths.
    EXPECT_FLOAT_EQ(ticks_to_beats(720, 480), 1.5f);
    EXPECT_FLOAT_EQ(ticks_to_beats(0, 96), 0.0f);
    EXPECT_EQ(note_from_ticks(480, 240, 60, 100, 480), note(1.0f, 0.5f, 60, 100));
    // One tick is 1/480 of a beat and is raised to 0.25, while the start is left as it is.
    EXPECT_EQ(note_from_ticks(480, 1, 61, 7, 480), note(1.0f, 0.25f, 61, 7));
    // A length of 0 gives the same minimum, and it is measured in beats, so the 96 ticks per
    // quarter make no difference.
    EXPECT_EQ(note_from_ticks(0, 0, 62, 100, 96), note(0.0f, 0.25f, 62, 100));
}

}  // namespace
}  // namespace velmora
