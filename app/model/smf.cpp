/*
 * Converts between the bytes of a Standard MIDI File and the SmfFile structure. When reading,
 * parse_smf walks the chunks with a ByteReader and gives each track chunk to a fresh TrackParser,
 * which has its own reader over just that chunk and so cannot run into the next one. When writing,
 * encode_smf builds each track in its own ByteWriter and then copies it behind its chunk header.
 * Helpers report failure through an empty optional or a Result, and the first failure ends the
 * whole conversion without a partial result.
 */
#include "app/model/smf.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {
namespace {

constexpr std::string_view header_chunk_type = "MThd";
constexpr std::string_view track_chunk_type = "MTrk";
// Four type bytes followed by a four-byte length.
constexpr std::size_t chunk_header_size = 8;
// Three 16-bit fields: format, track count and division. Reading treats it as a minimum, writing
// as the exact length.
constexpr std::size_t header_min_length = 6;
// The top bit of the division field marks timecode, which leaves 15 bits for ticks.
constexpr std::uint16_t max_metrical_ticks = 0x7FFF;

std::string hex_byte(std::uint8_t value) {
    // The text takes four characters and a terminator, so eight bytes are enough for any value.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

// Chunk types come from outside; show them as text only when they are printable.
std::string describe_chunk_type(std::span<const std::uint8_t> type) {
    bool printable = std::all_of(type.begin(), type.end(), [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
    if (printable) return "'" + std::string(type.begin(), type.end()) + "'";
    // For example, the bytes 00 4D 00 01 become "0x00 0x4D 0x00 0x01".
    std::string text;
    for (std::uint8_t byte : type) text += (text.empty() ? "" : " ") + hex_byte(byte);
    return text;
}

// The sizes are compared first because std::equal takes its length from type alone and would read
// past a shorter name.
bool is_chunk_type(std::span<const std::uint8_t> type, std::string_view name) {
    return type.size() == name.size() &&
           std::equal(type.begin(), type.end(), name.begin(),
                      [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); });
}

// Reads forward through untrusted bytes; every read checks what is left first
// and yields nothing when the data ends too soon.
class ByteReader {
public:
    // The base offset lets a reader over a slice still report positions in the whole file.
    ByteReader(std::span<const std::uint8_t> bytes, std::size_t base_offset)
        : bytes_(bytes), base_offset_(base_offset) {}

    // Reads move the position only after checking the size, so it stays at or below it and the
    // subtraction cannot wrap.
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool at_end() const { return position_ == bytes_.size(); }
    // Offset in the whole file, for error texts.
    std::size_t file_offset() const { return base_offset_ + position_; }

    std::optional<std::uint8_t> peek() const {
        if (at_end()) return std::nullopt;
        return bytes_[position_];
    }

    std::optional<std::uint8_t> u8() {
        if (at_end()) return std::nullopt;
        return bytes_[position_++];
    }

    std::optional<std::uint16_t> u16() {
        auto bytes = take(2);
        if (!bytes) return std::nullopt;
        return static_cast<std::uint16_t>(((*bytes)[0] << 8) | (*bytes)[1]);
    }

    std::optional<std::uint32_t> u32() {
        auto bytes = take(4);
        if (!bytes) return std::nullopt;
        // Each byte is widened to 32 unsigned bits first; as a plain int, a first byte of 0x80 or
        // more would be shifted into the sign bit.
        return (std::uint32_t{(*bytes)[0]} << 24) | (std::uint32_t{(*bytes)[1]} << 16) |
               (std::uint32_t{(*bytes)[2]} << 8) | std::uint32_t{(*bytes)[3]};
    }

    // Comparing with what is left, instead of adding to the position, avoids overflow for a huge
    // count. A refused read leaves the position where it was. The result is a view into the source
    // bytes, not a copy.
    std::optional<std::span<const std::uint8_t>> take(std::size_t count) {
        if (count > remaining()) return std::nullopt;
        auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t base_offset_ = 0;
    std::size_t position_ = 0;
};

enum class VarLenStatus { Ok, Truncated, TooLong };

struct VarLen {
    VarLenStatus status = VarLenStatus::Ok;
    std::uint32_t value = 0;
};

// Each byte adds seven bits, highest group first, and a set top bit means another byte follows.
// The bytes 83 60 give 3 * 128 + 96 = 480. Four bytes give at most 28 bits, so the value cannot
// overflow.
VarLen read_variable_length(ByteReader& reader) {
    VarLen result;
    for (int count = 0; count < 4; ++count) {
        auto byte = reader.u8();
        if (!byte) return {VarLenStatus::Truncated, 0};
        result.value = (result.value << 7) | (*byte & 0x7F);
        if ((*byte & 0x80) == 0) return result;
    }
    return {VarLenStatus::TooLong, 0};
}

// Both the parser and the encoder rely on this, so they agree on how long a message is.
int data_byte_count(SmfMessageKind kind) {
    return kind == SmfMessageKind::ProgramChange || kind == SmfMessageKind::ChannelAftertouch ? 1 : 2;
}

// Parses the events of one track chunk. Running status is kept across meta
// and sysex events: a valid file never puts a data byte there, so this only
// lets more files in the wild through.
class TrackParser {
public:
    TrackParser(std::span<const std::uint8_t> chunk, std::size_t chunk_offset, std::size_t track_number)
        : reader_(chunk, chunk_offset), track_number_(track_number) {}

    // Every helper that returns empty has already set error_, which is why a failure here only
    // passes it on. A chunk that ends without End of Track is accepted as long as its last event
    // is whole.
    Result<SmfTrack> parse() {
        SmfTrack track;
        while (!reader_.at_end()) {
            // Taken before the delta time is read, so an error names the start of the event and
            // not the byte where reading stopped.
            event_offset_ = reader_.file_offset();
            auto delta = read_length("delta time");
            if (!delta) return fail(error_);
            auto body = read_event_body();
            if (!body) return fail(error_);
            track.events.push_back(SmfEvent{*delta, std::move(*body)});
            auto* meta = std::get_if<SmfMetaEvent>(&track.events.back().body);
            // Bytes after End of Track belong to no event.
            if (meta && meta->type == smf_meta_end_of_track) break;
        }
        return track;
    }

private:
    using Body = std::variant<SmfChannelMessage, SmfMetaEvent, SmfSysexEvent>;

    // The first byte is only peeked at, because under running status it is already data. After 90
    // 3C 40, an event body of 3E 40 keeps status 90, and 3E is still there to be read as the first
    // data byte.
    std::optional<Body> read_event_body() {
        auto first = reader_.peek();
        if (!first) return truncated();
        std::uint8_t status = *first;
        if (status < 0x80) {
            if (!running_status_) {
                set_error("data byte " + hex_byte(status) + " without running status");
                return std::nullopt;
            }
            status = *running_status_;
        } else {
            reader_.u8();
        }

        if (status < 0xF0) {
            running_status_ = status;
            return read_channel_message(status);
        }
        if (status == 0xFF) return read_meta_event();
        if (status == 0xF0 || status == 0xF7) return read_sysex_event(status);
        // Reached for F1 to F6 and F8 to FE, which do not start an event in a file.
        set_error("unexpected status byte " + hex_byte(status));
        return std::nullopt;
    }

    std::optional<Body> read_channel_message(std::uint8_t status) {
        SmfChannelMessage message;
        // The status lies between 0x80 and 0xEF here, so the high nibble is always one of the
        // enum's values.
        message.kind = static_cast<SmfMessageKind>(status >> 4);
        message.channel = status & 0x0F;
        auto data1 = read_data_byte();
        if (!data1) return std::nullopt;
        message.data1 = *data1;
        if (data_byte_count(message.kind) == 2) {
            auto data2 = read_data_byte();
            if (!data2) return std::nullopt;
            message.data2 = *data2;
        }
        return message;
    }

    std::optional<std::uint8_t> read_data_byte() {
        auto byte = reader_.u8();
        if (!byte) return truncated();
        // A set top bit here means the message was cut short by another status byte.
        if (*byte >= 0x80) {
            set_error("status byte " + hex_byte(*byte) + " where a data byte belongs");
            return std::nullopt;
        }
        return byte;
    }

    std::optional<Body> read_meta_event() {
        auto type = reader_.u8();
        if (!type) return truncated();
        auto data = read_length_prefixed_data();
        if (!data) return std::nullopt;
        return SmfMetaEvent{*type, std::move(*data)};
    }

    std::optional<Body> read_sysex_event(std::uint8_t status) {
        auto data = read_length_prefixed_data();
        if (!data) return std::nullopt;
        return SmfSysexEvent{status, std::move(*data)};
    }

    std::optional<std::vector<std::uint8_t>> read_length_prefixed_data() {
        auto length = read_length("event length");
        if (!length) return std::nullopt;
        // The range is checked before anything is copied, so a false length of up to 268435455
        // bytes fails without allocating that much.
        auto bytes = reader_.take(*length);
        if (!bytes) {
            set_error("event length " + std::to_string(*length) + " runs past the end of the track");
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }

    // Turns the reader's status into an error text; what names the number being read.
    std::optional<std::uint32_t> read_length(std::string_view what) {
        VarLen length = read_variable_length(reader_);
        switch (length.status) {
            case VarLenStatus::Ok:
                return length.value;
            case VarLenStatus::Truncated:
                set_error("truncated " + std::string(what));
                return std::nullopt;
            case VarLenStatus::TooLong:
                set_error(std::string(what) + " is a variable-length number longer than 4 bytes");
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Returning nullopt_t lets functions with different optional types use this directly in their
    // return statement.
    std::nullopt_t truncated() {
        set_error("truncated event");
        return std::nullopt;
    }

    // Tracks are numbered from 0 in the text. With a 6-byte header and the track chunk right after
    // it, the first event is at byte 14 + 8 = 22.
    void set_error(const std::string& what) {
        error_ = "track " + std::to_string(track_number_) + ": " + what + " (event at byte " +
                 std::to_string(event_offset_) + ")";
    }

    ByteReader reader_;
    std::size_t track_number_ = 0;
    std::size_t event_offset_ = 0;
    // Empty until the first channel message. Each track has its own parser, so a status does not
    // carry over from one track to the next.
    std::optional<std::uint8_t> running_status_;
    std::string error_;
};

Result<SmfDivision> parse_division(std::uint16_t raw) {
    // A set top bit selects timecode. For 0xE728 the high byte is 231, so the rate is 256 - 231 =
    // 25 frames, and the low byte gives 40 ticks per frame.
    if (raw & 0x8000) {
        // The high byte is the negative frame rate in two's complement.
        auto frames = static_cast<std::uint8_t>(256 - (raw >> 8));
        return SmfDivision{SmfTimecodeDivision{frames, static_cast<std::uint8_t>(raw & 0xFF)}};
    }
    if (raw == 0) return fail("division of 0 ticks per quarter note");
    return SmfDivision{SmfMetricalDivision{raw}};
}

// Builds big-endian bytes and variable-length numbers.
class ByteWriter {
public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) {
        u8(static_cast<std::uint8_t>(value >> 8));
        u8(static_cast<std::uint8_t>(value));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value >> 16));
        u16(static_cast<std::uint16_t>(value));
    }
    // The groups are collected lowest first and written in reverse, with the top bit set on all
    // but the last: 480 splits into 0x60 and 0x03 and is written as 83 60. Callers must check the
    // limit beforehand, because the array holds only four groups. The loop runs at least once, so
    // 0 still produces a byte.
    void variable_length(std::uint32_t value) {  // value <= smf_max_variable_length
        std::uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value != 0);
        while (count > 1) u8(groups[--count] | 0x80);
        u8(groups[0]);
    }
    void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

    // Handed out as a mutable reference so that the finished buffer can be moved out instead of
    // copied.
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

Result<std::uint16_t> encode_division(const SmfDivision& division) {
    if (auto* metrical = std::get_if<SmfMetricalDivision>(&division)) {
        // A value above 32767 would set the top bit and be read back as timecode; 0 is refused by
        // parse_division too.
        if (metrical->ticks_per_quarter == 0 || metrical->ticks_per_quarter > max_metrical_ticks) {
            return fail("ticks per quarter note " + std::to_string(metrical->ticks_per_quarter) +
                        " is outside 1 to 32767");
        }
        return metrical->ticks_per_quarter;
    }
    const auto& timecode = std::get<SmfTimecodeDivision>(division);
    // At 128 the high byte is 0x80, the last value with its top bit set. At 129 it would be 0x7F
    // and read back as ticks per quarter note.
    if (timecode.frames_per_second == 0 || timecode.frames_per_second > 128) {
        return fail("timecode frame rate " + std::to_string(timecode.frames_per_second) +
                    " is outside 1 to 128");
    }
    // The inverse of parse_division: 25 becomes 231, or 0xE7.
    auto high = static_cast<std::uint8_t>(256 - timecode.frames_per_second);
    return static_cast<std::uint16_t>((high << 8) | timecode.ticks_per_frame);
}

Result<void> encode_length_prefixed(ByteWriter& out, std::span<const std::uint8_t> data) {
    // This check keeps the size within what variable_length accepts and makes the narrowing cast
    // below lossless.
    if (data.size() > smf_max_variable_length) {
        return fail("event data of " + std::to_string(data.size()) + " bytes is too long to encode");
    }
    out.variable_length(static_cast<std::uint32_t>(data.size()));
    out.append(data);
    return {};
}

// All fields are checked before the first byte is written. The second data byte is neither checked
// nor written for kinds that carry only one.
Result<void> encode_channel_message(ByteWriter& out, const SmfChannelMessage& message) {
    auto kind = static_cast<std::uint8_t>(message.kind);
    // The enum is stored as a byte and can hold values outside its named ones, so the range is
    // tested here.
    if (kind < 0x8 || kind > 0xE) return fail("invalid channel message kind " + std::to_string(kind));
    if (message.channel > 15) return fail("channel " + std::to_string(message.channel) + " is outside 0 to 15");
    bool two_bytes = data_byte_count(message.kind) == 2;
    if (message.data1 > 127 || (two_bytes && message.data2 > 127)) {
        return fail("channel message data byte above 127");
    }
    out.u8(static_cast<std::uint8_t>((kind << 4) | message.channel));
    out.u8(message.data1);
    if (two_bytes) out.u8(message.data2);
    return {};
}

// The delta time is written before the body is checked, so a failure can leave half an event in
// the buffer. The caller must then drop the buffer, as encode_smf does.
Result<void> encode_event(ByteWriter& out, const SmfEvent& event) {
    if (event.delta_ticks > smf_max_variable_length) {
        return fail("delta time of " + std::to_string(event.delta_ticks) + " ticks exceeds the largest encodable " +
                    std::to_string(smf_max_variable_length));
    }
    out.variable_length(event.delta_ticks);
    if (auto* message = std::get_if<SmfChannelMessage>(&event.body)) return encode_channel_message(out, *message);
    if (auto* meta = std::get_if<SmfMetaEvent>(&event.body)) {
        out.u8(0xFF);
        out.u8(meta->type);
        return encode_length_prefixed(out, meta->data);
    }
    // The other two alternatives have been ruled out above, so this must be the sysex one.
    const auto& sysex = std::get<SmfSysexEvent>(event.body);
    if (sysex.status != 0xF0 && sysex.status != 0xF7) return fail("invalid sysex status " + hex_byte(sysex.status));
    out.u8(sysex.status);
    return encode_length_prefixed(out, sysex.data);
}

}  // namespace

Result<SmfFile> parse_smf(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes, 0);
    auto header_type = reader.take(4);
    if (!header_type || !is_chunk_type(*header_type, header_chunk_type)) {
        return fail("not a Standard MIDI File (no MThd header)");
    }
    auto header_length = reader.u32();
    if (!header_length) return fail("truncated header chunk");
    if (*header_length < header_min_length) {
        return fail("header chunk of " + std::to_string(*header_length) + " bytes is shorter than 6");
    }
    // Taking the full declared length moves the main reader to the first chunk after the header,
    // even when the header is longer than 6 bytes.
    auto header = reader.take(*header_length);
    if (!header) {
        return fail("header chunk length " + std::to_string(*header_length) + " runs past the end of the data");
    }
    ByteReader header_reader(*header, chunk_header_size);
    // These three reads cannot come back empty, because the header was found to hold at least 6
    // bytes.
    std::uint16_t format = *header_reader.u16();
    std::uint16_t declared_tracks = *header_reader.u16();
    std::uint16_t raw_division = *header_reader.u16();  // any bytes after it are skipped

    if (format > 2) return fail("unsupported file format " + std::to_string(format));
    auto division = parse_division(raw_division);
    if (!division) return fail(division.error());

    SmfFile file;
    file.format = format;
    file.division = *division;
    while (!reader.at_end()) {
        // Noted before the type and length are read, so errors point at the chunk's first byte.
        std::size_t chunk_offset = reader.file_offset();
        // A few padding bytes after the last declared track are common in
        // files from other software and carry nothing.
        if (reader.remaining() < chunk_header_size && file.tracks.size() >= declared_tracks) break;
        auto type = reader.take(4);
        auto length = reader.u32();
        if (!type || !length) return fail("truncated chunk header at byte " + std::to_string(chunk_offset));
        auto body = reader.take(*length);
        if (!body) {
            return fail("chunk " + describe_chunk_type(*type) + " at byte " + std::to_string(chunk_offset) +
                        " has length " + std::to_string(*length) + ", past the end of the data");
        }
        // Chunks of other types are allowed by the format and carry nothing we read.
        if (!is_chunk_type(*type, track_chunk_type)) continue;
        // The parser's offset starts after the 8-byte chunk header. The number of tracks kept so
        // far serves as the index, so skipped chunks do not count.
        auto track = TrackParser(*body, chunk_offset + chunk_header_size, file.tracks.size()).parse();
        if (!track) return fail(track.error());
        file.tracks.push_back(std::move(*track));
    }
    // Only a shortage is an error; track chunks beyond the declared count are kept.
    if (file.tracks.size() < declared_tracks) {
        return fail("header declares " + std::to_string(declared_tracks) + " tracks but the data holds " +
                    std::to_string(file.tracks.size()));
    }
    return file;
}

Result<std::vector<std::uint8_t>> encode_smf(const SmfFile& file) {
    if (file.format > 2) return fail("unsupported file format " + std::to_string(file.format));
    // The header stores the track count in 16 bits, so a larger number would be cut off by the
    // cast below.
    if (file.tracks.size() > std::numeric_limits<std::uint16_t>::max()) {
        return fail(std::to_string(file.tracks.size()) + " tracks are more than a file can hold");
    }
    auto division = encode_division(file.division);
    if (!division) return fail(division.error());

    ByteWriter out;
    out.append(header_chunk_type);
    out.u32(header_min_length);
    out.u16(file.format);
    out.u16(static_cast<std::uint16_t>(file.tracks.size()));
    out.u16(*division);

    for (const SmfTrack& track : file.tracks) {
        // The chunk's length comes before its events but is known only once they are encoded,
        // hence the separate buffer.
        ByteWriter events;
        for (const SmfEvent& event : track.events) {
            auto written = encode_event(events, event);
            if (!written) return fail(written.error());
        }
        if (events.bytes().size() > std::numeric_limits<std::uint32_t>::max()) {
            return fail("track of " + std::to_string(events.bytes().size()) + " bytes is too long to encode");
        }
        out.append(track_chunk_type);
        out.u32(static_cast<std::uint32_t>(events.bytes().size()));
        out.append(events.bytes());
    }
    // bytes() returns a reference, so without the move the whole buffer would be copied into the
    // result.
    return std::move(out.bytes());
}

}  // namespace velmora
