// The WAV reader on files built byte by byte, so each header field and each
// stored sample is exactly what the test says.

#include "app/media/wav_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

// Little-endian, lowest byte first: le(0x1234, 2) gives 34 12. Bits above the requested width are
// dropped, so the caller picks a width that holds the value.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
}

std::string chunk(const std::string& id, const std::string& body) {
    // The size field counts the body without its padding, so "abc" is stored with size 3 and
    // followed by four bytes. The id has to be four characters, as nothing here pads it.
    std::string out = id + le(body.size(), 4) + body;
    if (body.size() % 2 == 1) out.push_back('\0');  // chunks are padded to even sizes
    return out;
}

// The RIFF size leaves out the tag and the size field themselves but includes the four bytes of
// "WAVE", hence the + 4.
std::string riff(const std::string& chunks) { return "RIFF" + le(chunks.size() + 4, 4) + "WAVE" + chunks; }

// Builds the 16-byte basic format body. Block align and bits are separate arguments, not derived
// from each other, so that a test can make them disagree.
std::string fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
                     std::uint16_t bits) {
    // Widening the rate first keeps the byte-rate product from wrapping at 32 bits before le cuts
    // it to four bytes.
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(std::uint64_t{rate} * block_align, 4) +
           le(block_align, 2) + le(bits, 2);
}

// The extensible layout with the given sub-format tag in the standard GUID.
std::string extensible_body(std::uint16_t subformat, std::uint16_t channels, std::uint16_t block_align,
                            std::uint16_t bits, std::uint16_t valid_bits) {
    // The explicit length is needed because the text starts with a zero byte; without it the
    // string would come out empty.
    const std::string guid_tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    // 22 is the number of bytes that follow it: 2 for the valid bits, 4 for the channel mask, 2
    // for the sub-format and 14 for the GUID tail. With the 16 basic bytes and the 2 of this field
    // the body is 40 bytes long.
    return fmt_body(0xFFFE, channels, 48000, block_align, bits) + le(22, 2) + le(valid_bits, 2) + le(3, 4) +
           le(subformat, 2) + guid_tail;
}

Result<WavReader> open_bytes(const TempFolder& folder, const std::string& bytes) {
    // Numbers the files across calls, so a second open in the same folder doesn't overwrite the
    // file an earlier reader may still be using.
    static int counter = 0;
    const auto path = folder / ("file" + std::to_string(counter++) + ".wav");
    testing::write_text(path, bytes);
    return WavReader::open(path);
}

// Reads until a count of 0, which marks the end of the data; an empty result means the read
// failed. The helper returns a value, so it can't use ASSERT macros and instead records a failure
// and returns what it has so far.
std::vector<std::int32_t> read_all_ints(WavReader& reader) {
    std::vector<std::int32_t> all;
    std::vector<std::int32_t> chunk(3);  // small, so reads cross chunk bounds
    while (true) {
        const auto got = reader.read_int_samples(chunk);
        if (!got) {
            ADD_FAILURE() << "read failed";
            return all;
        }
        if (*got == 0) return all;
        // A short read leaves old values at the back of the buffer, so only the first *got
        // elements are taken.
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
    }
}

TEST(WavReaderTest, GivesEachIntegerSampleAsItsStoredSignedValue) {
    struct Case {
        std::uint16_t bits;
        std::string data;
        std::vector<std::int32_t> values;
    };
    // Each row holds four samples: the lowest and highest value, half scale, and one more to check
    // the sign or offset. For example, 0xC0 in 8 bits is 192 - 128 = 64, while 0xFFFF in 16 bits
    // is -1.
    const Case cases[] = {
        // 8-bit data is stored unsigned around 128.
        {8, std::string("\x00\x80\xFF\xC0", 4), {-128, 0, 127, 64}},
        {16, le(0x8000, 2) + le(0x7FFF, 2) + le(0x4000, 2) + le(0xFFFF, 2), {-32768, 32767, 16384, -1}},
        {24, le(0x800000, 3) + le(0x7FFFFF, 3) + le(0x400000, 3) + le(0xFFFFFF, 3), {-8388608, 8388607, 4194304, -1}},
        {32, le(0x80000000u, 4) + le(0x7FFFFFFF, 4) + le(0x40000000, 4) + le(0xFFFFFFFFu, 4),
         {INT32_MIN, INT32_MAX, 1 << 30, -1}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::uint16_t bytes = c.bits / 8;
        // Two channels make the block twice the sample size, so 24-bit data has blocks of 6 bytes
        // and its 12 bytes give 2 frames, or 4 samples.
        auto reader = open_bytes(folder, riff(chunk("fmt ", fmt_body(1, 2, 44100, 2 * bytes, c.bits)) +
                                              chunk("data", c.data)));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->file_format().channels, 2);
        EXPECT_EQ(reader->file_format().sample_rate, 44100u);
        EXPECT_EQ(reader->file_format().container_bits, c.bits);
        EXPECT_EQ(reader->file_format().format, WavSampleFormat::Int);
        EXPECT_EQ(reader->sample_count(), 4u);
        EXPECT_EQ(read_all_ints(*reader), c.values);
        // Floats are not what this file holds.
        std::vector<float> floats(4);
        // The integer reads have already used up the data, but running out gives a count of 0,
        // which still tests as true; a false result therefore means the kind of sample was
        // refused.
        EXPECT_FALSE(reader->read_float_samples(floats));
    }
}

TEST(WavReaderTest, StepsOverOtherChunksAndTheirPadding) {
    TempFolder folder;
    // An odd-sized chunk before the format and another between format and
    // data; both carry a padding byte.
    auto reader = open_bytes(folder, riff(chunk("JUNK", "abc") + chunk("fmt ", fmt_body(1, 1, 8000, 2, 16)) +
                                          chunk("LIST", "INFOx") + chunk("data", le(0x1234, 2) + le(0xFFFE, 2))));
    ASSERT_TRUE(reader);
    // A reader that ignored the padding would look for the next chunk id one byte early and not
    // find the format or the data.
    EXPECT_EQ(read_all_ints(*reader), (std::vector<std::int32_t>{0x1234, -2}));
}

TEST(WavReaderTest, ReadsTheExtensibleFormat) {
    TempFolder folder;
    // 20 valid bits in 24-bit containers: the container's full scale counts.
    auto pcm = open_bytes(folder, riff(chunk("fmt ", extensible_body(1, 1, 3, 24, 20)) +
                                       chunk("data", std::string(le(0x400000, 3)) + '\0')));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->file_format().container_bits, 24);
    // The value comes back as stored; scaling it down to the 20 valid bits would have given
    // 0x40000. The data body is 4 bytes, and the one left over after the 3-byte frame is not
    // returned.
    EXPECT_EQ(read_all_ints(*pcm), (std::vector<std::int32_t>{0x400000}));

    auto floats = open_bytes(folder, riff(chunk("fmt ", extensible_body(3, 1, 4, 32, 32)) +
                                          chunk("data", le(0x3F000000, 4))));  // 0.5f
    ASSERT_TRUE(floats);
    EXPECT_EQ(floats->file_format().format, WavSampleFormat::Float);
    std::vector<float> out(2);
    // The buffer has room for two floats but the file holds one, so the count says how much of it
    // was filled.
    ASSERT_EQ(floats->read_float_samples(out), std::optional<std::size_t>(1));
    EXPECT_EQ(out[0], 0.5f);
}

TEST(WavReaderTest, CountsWholeFramesOnlyAndAcceptsARateOfZero) {
    TempFolder folder;
    // Five 16-bit samples in a stereo file: the odd one out is no frame.
    auto reader = open_bytes(folder, riff(chunk("fmt ", fmt_body(1, 2, 0, 4, 16)) + chunk("data", std::string(10, 'x'))));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->file_format().sample_rate, 0u);
    // 10 bytes at 4 per block give 2 whole frames, so 4 samples; the last 2 bytes are left out of
    // both the count and the reads.
    EXPECT_EQ(reader->sample_count(), 4u);
    EXPECT_EQ(read_all_ints(*reader).size(), 4u);
}

// Opening trusts the stated size, so a cut-off file shows up only when it is read.
TEST(WavReaderTest, FailsTheReadWhenTheDataEndsBeforeItsStatedSize) {
    TempFolder folder;
    const std::string fmt = chunk("fmt ", fmt_body(1, 1, 8000, 2, 16));
    // The header promises 8 bytes; 4 follow.
    auto reader = open_bytes(folder, riff(fmt) + "data" + le(8, 4) + le(1, 2) + le(2, 2));
    ASSERT_TRUE(reader);
    // The count comes from the header's 8 bytes at 2 per sample, not from the 2 samples that are
    // really there.
    EXPECT_EQ(reader->sample_count(), 4u);
    std::vector<std::int32_t> out(8);
    // The read fails outright and does not pass off the 2 stored samples as a normal short read.
    EXPECT_FALSE(reader->read_int_samples(out));
}

TEST(WavReaderTest, RefusesHeadersItDoesNotRead) {
    const std::string data = chunk("data", std::string(8, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Apart from the empty, non-WAVE and chunk-order rows, each row is a readable file with one
    // thing changed, so a refusal points at that one field. The cut to 14 bytes drops the bits
    // field, a block of 3 can't be split between 2 channels, and substr(0, 39) + "!" replaces just
    // the last byte of the GUID.
    const Case cases[] = {
        {"empty file", ""},
        {"not RIFF", "RIFX" + riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16)) + data).substr(4)},
        {"not WAVE", "RIFF" + le(4, 4) + "AVI "},
        {"data before format", riff(data + chunk("fmt ", fmt_body(1, 1, 8000, 2, 16)))},
        {"no data chunk", riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16)))},
        {"format chunk too short", riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 16).substr(0, 14)) + data)},
        {"no channels", riff(chunk("fmt ", fmt_body(1, 0, 8000, 2, 16)) + data)},
        {"block not a whole number of samples", riff(chunk("fmt ", fmt_body(1, 2, 8000, 3, 16)) + data)},
        {"bits wider than the container", riff(chunk("fmt ", fmt_body(1, 1, 8000, 2, 24)) + data)},
        {"five-byte samples", riff(chunk("fmt ", fmt_body(1, 1, 8000, 5, 40)) + data)},
        {"64-bit float", riff(chunk("fmt ", fmt_body(3, 1, 8000, 8, 64)) + data)},
        {"ADPCM", riff(chunk("fmt ", fmt_body(2, 1, 8000, 2, 16)) + data)},
        {"mu-law", riff(chunk("fmt ", fmt_body(7, 1, 8000, 1, 8)) + data)},
        {"extensible mu-law", riff(chunk("fmt ", extensible_body(7, 1, 1, 8, 8)) + data)},
        {"extensible with a foreign GUID",
         riff(chunk("fmt ", extensible_body(1, 1, 2, 16, 16).substr(0, 39) + "!") + data)},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(open_bytes(folder, c.bytes));
    }
    // A file that can't be opened is reported the same way as a bad header, through an empty
    // result.
    EXPECT_FALSE(WavReader::open(folder / "missing.wav"));
}

}  // namespace
}  // namespace velmora
