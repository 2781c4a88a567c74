// The audio take's file: always a new file (never an existing entry, never
// through a link), streamed as 32-bit float WAV whose header is valid while
// it grows, and completed at the end; and the input capture that feeds it.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <span>
#include <vector>

#include "app/live/input_capture.h"
#include "app/live/take_file.h"
#include "app/live/take_writer.h"
#include "app/media/audio_decode.h"
#include "render/sound_file.h"
#include "render/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Checks the take recorder from both ends and reads the results back from disk. The first tests
// call create_take_file directly. The TakeWriterTest tests push samples straight into the
// capture's ring, let the writer drain it, and compare the WAV with what was pushed. The last
// tests go the other way: they call the device callback by hand and pop the ring. The ring inside
// AudioInputCapture is therefore the one thing both halves share. File tests use one fixed stamp,
// so the expected names are known in advance.
constexpr std::uint64_t kStamp = 1700000000123;

// The step of 1/65536 is a power of two, so these values are exact as floats and the tests can
// compare with ==. Neighbouring samples differ, so a lost, doubled or swapped sample shows.
std::vector<float> ramp(std::size_t count, float from = 0.0f) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = from + static_cast<float>(i) / 65536.0f;
    return samples;
}

// Comes back armed, since a new capture starts disarmed and its callback then takes nothing. The
// 48000 is the capture's own rate; the rate in the file is the one given to the writer.
std::shared_ptr<AudioInputCapture> capture(std::uint32_t channels) {
    auto made = std::make_shared<AudioInputCapture>(channels, 48000);
    made->armed = true;
    return made;
}

TEST(TakeFile, IsNamedAfterTheMillisecondsSince1970) {
    using namespace std::chrono;
    EXPECT_EQ(take_file_name(kStamp), "recording_1700000000123.wav");
    EXPECT_EQ(take_stamp(system_clock::time_point(milliseconds(kStamp))), kStamp);
    // Five milliseconds before 1970 clamps to 0. Cast to unsigned unchecked, -5 would wrap to a
    // number near 2^64 and end up in the file name.
    EXPECT_EQ(take_stamp(system_clock::time_point(-milliseconds(5))), 0u);
}

TEST(TakeFile, IsCreatedNewInTheFolderWhichIsMadeWithItsParents) {
    testing::TempFolder temp;
    const fs::path folder = temp / "project/audio";

    Result<TakeFile> file = create_take_file(folder, kStamp);

    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->name, "recording_1700000000123.wav");
    EXPECT_EQ(file->path, folder / file->name);
    EXPECT_TRUE(fs::is_regular_file(file->path));
    // Creating the take writes no header, so the file is empty until a writer takes it over.
    EXPECT_EQ(fs::file_size(file->path), 0u);
}

TEST(TakeFile, ATakenNameMovesToTheNextNumberAndWhatHeldItIsUntouched) {
    testing::TempFolder temp;
    const fs::path folder = temp / "audio";
    testing::write_text(folder / take_file_name(kStamp), "an earlier take");
    // A link at the next name pointing at a file elsewhere: neither followed
    // nor replaced.
    testing::write_text(temp / "elsewhere.txt", "not a take");
    fs::create_symlink(temp / "elsewhere.txt", folder / take_file_name(kStamp + 1));
    // And a dangling one, which a create through the link would bring to life.
    fs::create_symlink(temp / "nowhere.wav", folder / take_file_name(kStamp + 2));

    Result<TakeFile> file = create_take_file(folder, kStamp);

    ASSERT_TRUE(file.ok()) << file.error();
    // The stamp itself is held by a file, +1 by a working link and +2 by a dangling one, so the
    // fourth try wins: recording_1700000000126.wav.
    EXPECT_EQ(file->name, take_file_name(kStamp + 3));
    EXPECT_EQ(testing::read_text(folder / take_file_name(kStamp)), "an earlier take");
    EXPECT_EQ(testing::read_text(temp / "elsewhere.txt"), "not a take");
    EXPECT_TRUE(fs::is_symlink(folder / take_file_name(kStamp + 1)));
    EXPECT_TRUE(fs::is_symlink(folder / take_file_name(kStamp + 2)));
    // fs::exists follows links, so this looks at the dangling link's target: had the create gone
    // through the link, nowhere.wav would be there now.
    EXPECT_FALSE(fs::exists(temp / "nowhere.wav"));
}

TEST(TakeFile, FailsWithTheSystemsTextWhenTheFolderCannotBeMade) {
    testing::TempFolder temp;
    // A regular file at the folder's path makes the creation fail whatever rights the test runs
    // with, which a permission change would not do for root.
    testing::write_text(temp / "audio", "a file where the folder would go");

    const Result<TakeFile> file = create_take_file(temp / "audio", kStamp);

    ASSERT_FALSE(file.ok());
    EXPECT_FALSE(file.error().empty());
}

class TakeWriterTest : public ::testing::Test {
protected:
    // Creates the take file and moves it into a new writer. The caller keeps its own pointer to
    // the input so that it can push samples later. On failure it reports and returns null, because
    // ASSERT macros cannot be used in a function that returns a value; callers must therefore
    // check the pointer first.
    std::unique_ptr<AudioTakeWriter> start_writer(std::shared_ptr<AudioInputCapture> input, std::uint32_t rate) {
        Result<TakeFile> file = create_take_file(temp / "audio", kStamp);
        EXPECT_TRUE(file.ok()) << file.error();
        if (!file) return nullptr;
        Result<std::unique_ptr<AudioTakeWriter>> writer = AudioTakeWriter::start(std::move(*file), input, rate);
        EXPECT_TRUE(writer.ok()) << writer.error();
        return writer ? std::move(*writer) : nullptr;
    }
    // Holds as long as the stamp's first name is free. Each test gets a new fixture and so a new
    // folder, and starts one writer in it.
    fs::path take_path() const { return temp / "audio" / take_file_name(kStamp); }

    // A fixture member outlives the locals of the test body, so a writer destroyed at the end of a
    // test still has its folder.
    testing::TempFolder temp;
};

TEST_F(TakeWriterTest, WritesTheCapturedBlocksAsFloatWavAtTheStreamsRateAndChannels) {
    auto input = capture(2);
    auto writer = start_writer(input, 44100);
    ASSERT_TRUE(writer);
    const std::vector<float> first = ramp(2 * 300);
    // Starting at 1.0 keeps these values apart from the first block, which ends below 0.01, so
    // blocks written in the wrong order cannot match.
    const std::vector<float> second = ramp(2 * 5000, 1.0f);  // more than one drain's worth
    ASSERT_TRUE(input->ring.push(first));
    ASSERT_TRUE(input->ring.push(second));

    // Called right after the pushes with no wait, so finish has to drain what is still in the ring
    // before it completes the file.
    const Result<FinishedTake> finished = writer->finish();

    ASSERT_TRUE(finished.ok()) << finished.error();
    // Frames, not samples: 300 + 5000 = 5300, while the ring received 10600 floats for the two
    // channels.
    EXPECT_EQ(finished->frames, 5300u);
    EXPECT_EQ(finished->channels, 2u);
    // The rate passed to start wins over the 48000 of the capture.
    EXPECT_EQ(finished->sample_rate, 44100u);
    EXPECT_EQ(finished->file_name, take_file_name(kStamp));
    EXPECT_EQ(finished->path, take_path());
    EXPECT_EQ(finished->lost_frames, 0u);
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(take_path());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 44100);
    std::vector<float> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sound->samples, expected);
    // The engine plays it through its own decoder.
    const Result<DecodedAudio> decoded = decode_audio_file(take_path());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->samples, expected);
}

TEST_F(TakeWriterTest, TheFileIsReadableWithItsSamplesBeforeTheTakeEnds) {
    auto input = capture(1);
    auto writer = start_writer(input, 48000);
    ASSERT_TRUE(writer);
    const std::vector<float> samples = ramp(4800);
    ASSERT_TRUE(input->ring.push(samples));
    // The writer drains the ring by itself, without finish being called. Waiting for its count
    // ensures that the samples have been handled before the file is read.
    ASSERT_TRUE(testing::wait_until([&] { return writer->frames_written() == 4800; }));

    // What a crash at this moment would leave.
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(take_path());

    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(sound->frames, 4800);
    EXPECT_EQ(sound->samples, samples);
    SF_INFO info{};
    SNDFILE* header = sf_open(take_path().c_str(), SFM_READ, &info);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(info.frames, 4800);  // the header's own count, not a guess from the size
    sf_close(header);
    // Reading the file from outside must not disturb the writer, which still completes the take.
    EXPECT_TRUE(writer->finish().ok());
}

TEST_F(TakeWriterTest, AnEmptyTakeLeavesNoFileAndATakeFinishesOnce) {
    auto writer = start_writer(capture(2), 48000);
    ASSERT_TRUE(writer);
    // The file is there from the moment of creation, so its absence below means that finish
    // removed it.
    ASSERT_TRUE(fs::exists(take_path()));

    const Result<FinishedTake> finished = writer->finish();

    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_EQ(finished->frames, 0u);
    EXPECT_FALSE(fs::exists(take_path()));
    // A second finish gives an error, not the same take again.
    EXPECT_FALSE(writer->finish().ok());
}

TEST_F(TakeWriterTest, ATakeLeftUnfinishedIsCompletedWhenTheWriterGoes) {
    auto input = capture(2);
    {
        auto writer = start_writer(input, 48000);
        ASSERT_TRUE(writer);
        // The writer goes out of scope right after this push, so its destructor has to drain the
        // 200 samples and complete the header. The input is declared outside the block and lives
        // on.
        ASSERT_TRUE(input->ring.push(ramp(2 * 100)));
    }
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(take_path());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->samples, ramp(2 * 100));
}

// The disk fills up in the middle of the take: the writer says so at once,
// and the finished take is the part the file holds, readable as it is.
TEST_F(TakeWriterTest, ATakeTheDiskCutsShortKeepsWhatTheFileHolds) {
    auto input = capture(1);
    auto writer = start_writer(input, 48000);
    ASSERT_TRUE(writer);
    const std::vector<float> samples = ramp(8 * 4800);
    {
        // Room for the header and about 3.4 of the 8 blocks.
        const testing::ScopedFileSizeLimit full_disk(64 * 1024);
        for (std::size_t block = 0; block < 8; ++block) {
            // The eight blocks come to 38400 samples or 153600 bytes, more than twice the limit of
            // 65536, so the write must fail part way.
            ASSERT_TRUE(input->ring.push(std::span(samples).subspan(block * 4800, 4800)));
        }
        // The wait belongs inside the block: once the limit object is gone, writes that had not
        // yet reached the limit would succeed and the failure might never come.
        ASSERT_TRUE(testing::wait_until([&] { return writer->failed(); }));
    }

    const Result<FinishedTake> finished = writer->finish();

    ASSERT_TRUE(finished.ok()) << finished.error();
    // A full disk does not make finish fail. The take is returned as usable, with the cause in
    // write_error.
    EXPECT_FALSE(finished->write_error.empty());
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(take_path());
    ASSERT_TRUE(sound.has_value());
    // A block is 4800 * 4 = 19200 bytes. Three take 57600 and fit under 65536, four take 76800 and
    // do not, so the count lies strictly between: the part of the fourth block that fitted is
    // kept.
    EXPECT_GT(finished->frames, 3u * 4800);
    EXPECT_LT(finished->frames, 4u * 4800);
    // The reported count must equal the one readers find in the file, or the take's length would
    // not match its audio.
    EXPECT_EQ(static_cast<std::uint64_t>(sound->frames), finished->frames);
    EXPECT_EQ(sound->samples, std::vector<float>(samples.begin(), samples.begin() + sound->frames));
}

TEST(InputCapture, ConvertsEachDeviceFormatToFloat) {
    auto input = capture(2);
    // Four values for two stereo frames. Int16 is divided by 32767, so 32767 becomes exactly 1.0
    // and -32768 falls slightly below -1.0, without clamping.
    const std::int16_t shorts[] = {32767, -32768, 0, 16384};
    const float floats[] = {0.25f, -1.5f};

    capture_input_callback(input, DeviceSampleFormat::Int16)(shorts, 2);
    capture_input_callback(input, DeviceSampleFormat::Float32)(floats, 1);

    std::vector<float> out(8);
    // Two frames and then one, at two channels each, leave 6 samples; pop returns that count
    // although out has room for 8.
    ASSERT_EQ(input->ring.pop(out), 6u);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_LT(out[1], -1.0f);
    EXPECT_FLOAT_EQ(out[1], -32768.0f / 32767.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 16384.0f / 32767.0f);
    EXPECT_EQ(out[4], 0.25f);  // float samples pass as they are
    EXPECT_EQ(out[5], -1.5f);
}

TEST(InputCapture, TakesNothingWhileDisarmedAndCountsTheBlocksThatFindNoRoom) {
    // Built without the helper, because the first callback has to meet a disarmed capture.
    auto input = std::make_shared<AudioInputCapture>(2, 48000);
    const InputCallback callback = capture_input_callback(input, DeviceSampleFormat::Float32);
    const std::vector<float> block = ramp(2 * 256);
    callback(block.data(), 256);
    std::vector<float> out(input->ring.capacity());
    EXPECT_EQ(input->ring.pop(out), 0u);

    input->armed = true;
    // Capacity counts samples, and a block is 512 of them. Integer division gives the blocks that
    // fit; the three beyond that find no room, as nothing drains the ring here.
    const std::size_t fitting = input->ring.capacity() / block.size();
    for (std::size_t i = 0; i < fitting + 3; ++i) callback(block.data(), 256);

    // Counted in frames: 3 * 256 = 768, not 1536 samples. The block offered while disarmed is not
    // among them.
    EXPECT_EQ(input->lost_frames.load(), 3u * 256u);
    // Only whole blocks went in.
    EXPECT_EQ(input->ring.pop(out), fitting * block.size());
}

}  // namespace
}  // namespace velmora
