// Byte-level parser and encoder: structure of what is read, faults in
// untrusted bytes, and the exact bytes written.

#include "app/model/smf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The parts are appended in the order given, with nothing between them, so a test can lay chunks
// and loose bytes side by side and know each offset.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Each cast keeps only the low 8 bits of the shifted value, so the most significant byte comes
// first: be32(200) gives 00 00 00 C8. The byte order is spelled out by the shifts, so it does not
// depend on the machine running the test.
Bytes be32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The length field is taken from the body, so a chunk built here agrees with its own size. Cases
// that need a wrong length write the type and be32 by hand instead.
Bytes chunk(const std::string& type, const Bytes& body) {
    return join({Bytes(type.begin(), type.end()), be32(static_cast<std::uint32_t>(body.size())), body});
}

// Division is passed as its raw 16 bits, so one helper serves both forms: 96 becomes 00 60 for
// ticks per quarter note, and 0xE728 becomes E7 28 for timecode. The track count is written as
// given and is not checked against the tracks that follow.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return chunk("MThd", {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                          static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
                          static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
}

// No End of Track is added. The events must carry their own, which lets a test leave it out or put
// bytes after it.
Bytes track(const Bytes& events) { return chunk("MTrk", events); }

// A one-track file at 96 ticks per quarter note.
Bytes single_track_file(const Bytes& events) { return join({header(0, 1, 96), track(events)}); }

// A delta of 0, then the meta event FF 2F with a length of 0.
const Bytes end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// Values are stored unchecked, which lets the encoder tests build channel 16 or key 128. Kinds
// with one data byte, such as Program Change, leave data2 at 0, and events compare equal only if
// the parser leaves it at 0 as well.
SmfEvent message(std::uint32_t delta, SmfMessageKind kind, std::uint8_t channel, std::uint8_t data1,
                 std::uint8_t data2 = 0) {
    return SmfEvent{delta, SmfChannelMessage{kind, channel, data1, data2}};
}

SmfEvent meta(std::uint32_t delta, std::uint8_t type, Bytes data = {}) {
    return SmfEvent{delta, SmfMetaEvent{type, std::move(data)}};
}

// The data is what follows the length byte. For a 0xF0 event that includes the closing 0xF7, which
// is counted in the length like any other byte.
SmfEvent sysex(std::uint32_t delta, std::uint8_t status, Bytes data) {
    return SmfEvent{delta, SmfSysexEvent{status, std::move(data)}};
}

// A format 1 file that uses every kind of event, and its bytes.
SmfFile every_event_kind_file() {
    // This file and every_event_kind_bytes() describe the same content and must be changed
    // together, because parser and encoder tests compare one with the other. The deltas 200 and
    // 0x80 are there to need two bytes.
    SmfFile file;
    file.format = 1;
    file.division = SmfMetricalDivision{96};
    file.tracks.push_back(SmfTrack{{
        meta(0, 0x51, {0x07, 0xA1, 0x20}),
        sysex(10, 0xF0, {0x43, 0x12, 0xF7}),
        sysex(0, 0xF7, {0xF3, 0x01}),
        meta(200, smf_meta_end_of_track),
    }});
    file.tracks.push_back(SmfTrack{{
        message(0, SmfMessageKind::NoteOn, 3, 60, 100),
        message(0, SmfMessageKind::ProgramChange, 3, 5),
        message(1, SmfMessageKind::ChannelAftertouch, 3, 70),
        message(1, SmfMessageKind::PitchBend, 15, 0x00, 0x40),
        message(1, SmfMessageKind::PolyAftertouch, 3, 60, 20),
        message(1, SmfMessageKind::ControlChange, 3, 65, 127),
        message(0x80, SmfMessageKind::NoteOff, 3, 60, 64),
        meta(0, smf_meta_end_of_track),
    }});
    return file;
}

Bytes every_event_kind_bytes() {
    // Deltas hold 7 bits per byte, with the top bit set on all but the last: 200 is 1 * 128 + 72,
    // so it is written 81 48, and 0x80 is written 81 00. A status byte joins kind and channel, so
    // Note On for channel 3 is 93 and Pitch Bend for channel 15 is EF.
    return join({
        header(1, 2, 96),
        track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
               0x0A, 0xF0, 0x03, 0x43, 0x12, 0xF7,        //
               0x00, 0xF7, 0x02, 0xF3, 0x01,              //
               0x81, 0x48, 0xFF, 0x2F, 0x00}),
        track({0x00, 0x93, 0x3C, 0x64,  //
               0x00, 0xC3, 0x05,        //
               0x01, 0xD3, 0x46,        //
               0x01, 0xEF, 0x00, 0x40,  //
               0x01, 0xA3, 0x3C, 0x14,  //
               0x01, 0xB3, 0x41, 0x7F,  //
               0x81, 0x00, 0x83, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}),
    });
}

TEST(SmfParse, ReadsHeaderAndEveryKindOfEvent) {
    auto parsed = parse_smf(every_event_kind_bytes());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // Comparing whole files covers format, division, track order and each event's delta at once.
    EXPECT_EQ(*parsed, every_event_kind_file());
}

// A byte below 0x80 where a status is expected means that the last channel status still applies.
// After 90 3C 40, the bytes 10 3E 41 are therefore a delta of 0x10 and another Note On. The kind
// in force also decides how many data bytes to take: after C2 it is one, so 00 07 is a complete
// event.
TEST(SmfParse, ReadsRunningStatusAndKeepsItAcrossMetaEvents) {
    auto parsed = parse_smf(single_track_file({
        0x00, 0x90, 0x3C, 0x40,  // explicit Note On
        0x10, 0x3E, 0x41,        // running Note On
        0x00, 0xC2, 0x05,        // explicit Program Change
        0x00, 0x07,              // running Program Change: one data byte
        0x00, 0xFF, 0x01, 0x00,  // a text meta event in between
        0x00, 0x08,              // still running Program Change
        0x00, 0x90, 0x3C, 0x00,  // Note On of velocity 0
        0x00, 0xFF, 0x2F, 0x00,
    }));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->tracks.size(), 1u);
    // The meta event does not clear the running status, so the 8 after it is again a Program
    // Change on channel 2. A Note On of velocity 0 stays a Note On; the parser does not turn it
    // into a Note Off.
    std::vector<SmfEvent> expected = {
        message(0, SmfMessageKind::NoteOn, 0, 0x3C, 0x40),
        message(0x10, SmfMessageKind::NoteOn, 0, 0x3E, 0x41),
        message(0, SmfMessageKind::ProgramChange, 2, 5),
        message(0, SmfMessageKind::ProgramChange, 2, 7),
        meta(0, 0x01),
        message(0, SmfMessageKind::ProgramChange, 2, 8),
        message(0, SmfMessageKind::NoteOn, 0, 0x3C, 0x00),
        meta(0, smf_meta_end_of_track),
    };
    EXPECT_EQ(parsed->tracks[0].events, expected);
}

// With the top bit set, the high byte is the frame rate as a negative number in two's complement,
// and the low byte is the ticks per frame. In 0xE728, E7 is -25 and 28 is 40, which gives 25
// frames of 40 ticks.
TEST(SmfParse, ReadsTimecodeDivisions) {
    struct Case {
        std::uint16_t raw;
        SmfTimecodeDivision expected;
    };
    for (const Case& c : {Case{0xE728, {25, 40}}, Case{0xE850, {24, 80}}, Case{0xE304, {29, 4}},
                          Case{0xE201, {30, 1}}}) {
        auto parsed = parse_smf(join({header(0, 1, c.raw), track(end_of_track)}));
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->division, SmfDivision{c.expected}) << std::hex << c.raw;
    }
}

TEST(SmfParse, SkipsUnknownChunksAndExtraHeaderBytes) {
    // The chunk length is 8, not 6, so AB CD must be skipped by that length for the next chunk to
    // be found. The division 01 E0 is 480.
    Bytes long_header = chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x01, 0xE0, 0xAB, 0xCD});
    Bytes note_track = track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    // An unknown chunk that looks like a track inside must not be read as one.
    Bytes unknown = chunk("XFIH", {0x00, 0x90, 0x3D, 0x40});
    // Unknown chunks stand before and between the tracks and do not count towards the 2 declared.
    // If they did, the last track would be left out.
    auto parsed = parse_smf(join({long_header, unknown, note_track, unknown, track(end_of_track)}));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->format, 1);
    EXPECT_EQ(parsed->division, SmfDivision{SmfMetricalDivision{480}});
    ASSERT_EQ(parsed->tracks.size(), 2u);
    EXPECT_EQ(parsed->tracks[0].events.front(), message(0, SmfMessageKind::NoteOn, 0, 0x3C, 0x40));
    EXPECT_EQ(parsed->tracks[1].events, std::vector<SmfEvent>{meta(0, smf_meta_end_of_track)});

    // Padding shorter than a chunk header after the last declared track.
    auto padded = parse_smf(join({header(0, 1, 96), track(end_of_track), Bytes{0, 0, 0}}));
    // Three bytes are too few for a chunk header, which takes 8, but the declared track has
    // already been read, so they are ignored. The same kind of stub is an error while tracks are
    // still missing, as RejectsMalformedBytes checks.
    ASSERT_TRUE(padded.ok()) << padded.error();
    EXPECT_EQ(padded->tracks.size(), 1u);
}

// The first track has 00 90 3C after its End of Track, a note without velocity that would fail as
// a truncated event if it were read. The second track has no End of Track, and the parser accepts
// it without adding one to the events.
TEST(SmfParse, EndOfTrackEndsTheEventsAndIsOptional) {
    auto parsed = parse_smf(join({
        header(1, 2, 96),
        track({0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C}),  // bytes after End of Track are not events
        track({0x00, 0x90, 0x3C, 0x40}),                    // a chunk that ends without End of Track
    }));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->tracks.size(), 2u);
    EXPECT_EQ(parsed->tracks[0].events, std::vector<SmfEvent>{meta(0, smf_meta_end_of_track)});
    EXPECT_EQ(parsed->tracks[1].events, std::vector<SmfEvent>{message(0, SmfMessageKind::NoteOn, 0, 0x3C, 0x40)});
}

TEST(SmfParse, RejectsMalformedBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error_part;
    };
    // Used wherever the fault lies elsewhere, so that the track itself gives no reason to fail.
    const Bytes valid_track = track(end_of_track);
    // Each case names a part of the expected message, so input refused for a different reason
    // fails the test too. The track length 0xFFFFFFF0 is close to the 32-bit limit: adding an
    // offset to it in 32 bits would wrap round to a small number and get past a simple end check.
    const std::vector<Case> cases = {
        {"empty data", {}, "no MThd header"},
        {"other magic", join({chunk("RIFF", {0, 0, 0, 1, 0, 96}), valid_track}), "no MThd header"},
        {"header cut in its length", {'M', 'T', 'h', 'd', 0x00, 0x00}, "truncated header"},
        {"header shorter than 6", join({chunk("MThd", {0, 0, 0, 1}), valid_track}), "shorter than 6"},
        {"header length past the end", join({Bytes{'M', 'T', 'h', 'd'}, be32(200), Bytes{0, 0, 0, 1, 0, 96}}),
         "past the end"},
        {"division of 0", join({header(0, 1, 0), valid_track}), "division of 0"},
        {"format 3", join({header(3, 1, 96), valid_track}), "format 3"},
        {"track length past the end", join({header(0, 1, 96), Bytes{'M', 'T', 'r', 'k'}, be32(0xFFFFFFF0), end_of_track}),
         "past the end"},
        {"chunk header cut while tracks are missing", join({header(1, 2, 96), valid_track, Bytes{'M', 'T', 'r'}}),
         "truncated chunk header"},
        {"fewer tracks than declared", join({header(1, 3, 96), valid_track, valid_track}), "declares 3 tracks"},
        {"delta of 5 bytes", single_track_file({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}), "longer than 4 bytes"},
        {"meta length of 5 bytes", single_track_file({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "longer than 4 bytes"},
        {"truncated delta", single_track_file({0x00, 0x90, 0x3C, 0x40, 0x81}), "truncated delta"},
        // The next chunk's bytes must not complete an event cut at its chunk's end.
        {"note cut at the chunk end", join({header(1, 2, 96), track({0x00, 0x90, 0x3C}), track({0x40, 0xFF, 0x2F, 0x00})}),
         "truncated event"},
        {"program change without data", single_track_file({0x00, 0xC0}), "truncated event"},
        {"meta without type", single_track_file({0x00, 0xFF}), "truncated event"},
        {"meta without length", single_track_file({0x00, 0xFF, 0x01}), "truncated event length"},
        {"meta data past the track end", single_track_file({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), "past the end of the track"},
        {"sysex data past the track end", single_track_file({0x00, 0xF0, 0x7F, 0x01, 0x02}), "past the end of the track"},
        {"data byte without running status", single_track_file({0x00, 0x3C, 0x40}), "without running status"},
        {"status byte where data belongs", single_track_file({0x00, 0x90, 0x3C, 0x90, 0x3C, 0x40}), "where a data byte belongs"},
        {"system common status", single_track_file({0x00, 0xF2, 0x00, 0x00}), "unexpected status byte 0xF2"},
        {"real-time status", single_track_file({0x00, 0xF8}), "unexpected status byte 0xF8"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_smf(c.bytes);
        // This has to stop the test, since the next line reads the error, which is there only
        // after a failed parse.
        ASSERT_FALSE(parsed.ok()) << c.name;
        EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << c.name << ": " << parsed.error();
    }
}

// No cut leaves a valid file, because the last declared track ends on the last byte. A cut inside
// a chunk leaves its length pointing past the end, and a cut between chunks leaves fewer tracks
// than the header declares.
TEST(SmfParse, EveryProperPrefixOfAFileFails) {
    const Bytes bytes = every_event_kind_bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly this length, so a read past it is caught by the sanitizer build.
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(parse_smf(prefix).ok()) << "prefix of " << length << " bytes";
    }
    // The uncut bytes must parse, otherwise the loop above would pass for a parser that refuses
    // everything.
    EXPECT_TRUE(parse_smf(bytes).ok());
}

// The encoder writes no running status, so the two directions are not mirror images: the parser
// accepts shortened messages, but encoding them again gives longer bytes.
TEST(SmfEncode, WritesExactBytesWithAStatusByteOnEveryMessage) {
    auto encoded = encode_smf(every_event_kind_file());
    ASSERT_TRUE(encoded.ok()) << encoded.error();
    EXPECT_EQ(*encoded, every_event_kind_bytes());

    // Two notes on the same channel are where running status could have dropped the second 0x90.
    // The file sets only its tracks, so the expected bytes also fix the defaults: format 0 and 480
    // ticks per quarter note. No End of Track is added for a track that lacks one.
    SmfFile repeated;
    repeated.tracks.push_back(SmfTrack{{
        message(0, SmfMessageKind::NoteOn, 0, 60, 100),
        message(0, SmfMessageKind::NoteOn, 0, 64, 100),
    }});
    auto bytes = encode_smf(repeated);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, join({header(0, 1, 480), track({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x40, 0x64})}));
}

TEST(SmfEncode, RoundTripsThroughTheParser) {
    SmfFile file = every_event_kind_file();
    // The shared file uses ticks per quarter note, so the division is replaced to take the
    // timecode form through the encoder as well. 29 frames of 80 ticks is E3 50 in the file.
    file.division = SmfTimecodeDivision{29, 80};
    auto bytes = encode_smf(file);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto parsed = parse_smf(*bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, file);
}

TEST(SmfEncode, WritesVariableLengthDeltasAtTheirBoundaries) {
    struct Case {
        std::uint32_t delta;
        Bytes encoded;
    };
    // The length grows by one byte after 0x7F, 0x3FFF and 0x1FFFFF, so both sides of each step are
    // listed. 0x2000 is 64 * 128 + 0, giving C0 00, while 0x4000 needs a third group of 7 bits,
    // giving 81 80 00. 0x0FFFFFFF fills the four bytes allowed.
    const std::vector<Case> cases = {
        {0x00, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SmfFile file;
        // The delta sits on the End of Track event, so the track body is just the encoded delta
        // followed by FF 2F 00.
        file.tracks.push_back(SmfTrack{{meta(c.delta, smf_meta_end_of_track)}});
        auto bytes = encode_smf(file);
        ASSERT_TRUE(bytes.ok()) << c.delta << ": " << bytes.error();
        EXPECT_EQ(*bytes, join({header(0, 1, 480), track(join({c.encoded, {0xFF, 0x2F, 0x00}}))})) << c.delta;
        // Reading the bytes back checks that the parser accepts the same limits, including the
        // largest delta.
        auto parsed = parse_smf(*bytes);
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->tracks[0].events[0].delta_ticks, c.delta);
    }
}

TEST(SmfEncode, RefusesWhatCannotBeWrittenAsAValidFile) {
    struct Case {
        const char* name;
        SmfFile file;
    };
    // The event is the only thing set in an otherwise default file, so the case tests that one
    // value.
    auto with_event = [](SmfEvent event) {
        SmfFile file;
        file.tracks.push_back(SmfTrack{{std::move(event)}});
        return file;
    };
    auto with_division = [](SmfDivision division) {
        SmfFile file;
        file.division = division;
        return file;
    };
    SmfFile format_3;
    format_3.format = 3;
    // These values do not fit their fields. 0x10000000 needs 29 bits where four delta bytes hold
    // 28, 0x8000 would set the bit that marks a timecode division, and key 128 would set the top
    // bit that marks a status byte.
    const std::vector<Case> cases = {
        {"delta beyond 0x0FFFFFFF", with_event(meta(0x10000000, smf_meta_end_of_track))},
        {"0 ticks per quarter note", with_division(SmfMetricalDivision{0})},
        {"ticks per quarter note beyond 15 bits", with_division(SmfMetricalDivision{0x8000})},
        {"timecode of 0 frames", with_division(SmfTimecodeDivision{0, 40})},
        {"channel 16", with_event(message(0, SmfMessageKind::NoteOn, 16, 60, 100))},
        {"key 128", with_event(message(0, SmfMessageKind::NoteOn, 0, 128, 100))},
        {"velocity 128", with_event(message(0, SmfMessageKind::NoteOn, 0, 60, 128))},
        {"unknown message kind", with_event(message(0, static_cast<SmfMessageKind>(0xF), 0, 0, 0))},
        {"sysex status 0xF3", with_event(sysex(0, 0xF3, {}))},
        {"format 3", format_3},
    };
    for (const Case& c : cases) {
        auto bytes = encode_smf(c.file);
        ASSERT_FALSE(bytes.ok()) << c.name;
        // Only the presence of a message is checked, so its wording can change without touching
        // this test.
        EXPECT_FALSE(bytes.error().empty()) << c.name;
    }
}

}  // namespace
}  // namespace velmora
