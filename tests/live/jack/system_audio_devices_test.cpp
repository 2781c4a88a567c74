// The system's device layer on the test JACK server: device lists and their
// configurations, streams opened by device name with the frames and rate the
// server gives, and what their callbacks write or read, sample for sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/live/audio_device_errors.h"
#include "app/live/system_audio_devices.h"
#include "support/jack_test_client.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

using testing::JackTestClient;
using testing::JackTestPorts;
using testing::TestSignal;

std::vector<std::string> names_of(const Result<std::vector<AudioDeviceInfo>>& devices) {
    std::vector<std::string> names;
    if (devices) {
        for (const AudioDeviceInfo& device : *devices) names.push_back(device.name);
    }
    return names;
}

const AudioDeviceInfo* find_device(const std::vector<AudioDeviceInfo>& devices, const std::string& name) {
    const auto found = std::ranges::find(devices, name, &AudioDeviceInfo::name);
    return found == devices.end() ? nullptr : &*found;
}

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    std::function<std::chrono::steady_clock::time_point()> function() const {
        return [now = now] { return *now; };
    }
};

TEST(SystemAudioDevices, ListsJackClientsByTheDirectionTheirPortsServe) {
    // A client with inputs takes what is played into it (an output device);
    // one with outputs sends (an input device).
    auto speaker = testing::open_test_client("velmora-test-speaker", {.audio_inputs = 2});
    auto microphone = testing::open_test_client("velmora-test-microphone", {.audio_outputs = 1});
    ASSERT_TRUE(speaker && microphone);
    auto devices = make_system_audio_devices();

    Result<std::vector<AudioDeviceInfo>> outputs = devices->output_devices();
    Result<std::vector<AudioDeviceInfo>> inputs = devices->input_devices();

    ASSERT_TRUE(outputs.ok()) << outputs.error();
    ASSERT_TRUE(inputs.ok()) << inputs.error();
    EXPECT_EQ(names_of(outputs), (std::vector<std::string>{"system", speaker->name()}));
    EXPECT_EQ(names_of(inputs), (std::vector<std::string>{"system", microphone->name()}));
    const AudioDeviceInfo* speaker_info = find_device(*outputs, speaker->name());
    ASSERT_NE(speaker_info, nullptr);
    EXPECT_EQ(speaker_info->output_channels, 2u);
    EXPECT_EQ(speaker_info->input_channels, 0u);
    EXPECT_EQ(find_device(*inputs, microphone->name())->input_channels, 1u);
    for (const AudioDeviceInfo& device : *outputs) {
        EXPECT_EQ(device.preferred_rate, 48000u) << device.name;
        EXPECT_EQ(device.rates, std::vector<std::uint32_t>{48000}) << device.name;
        EXPECT_EQ(device.format, DeviceSampleFormat::Float32) << device.name;
    }
    Result<AudioDeviceInfo> default_output = devices->default_output_device();
    ASSERT_TRUE(default_output.ok());
    EXPECT_EQ(default_output->name, "system");
    EXPECT_EQ(default_output->output_channels, 2u);
}

TEST(SystemAudioDevices, ReadsTheListsAgainOnlyAfterASecond) {
    ManualClock clock;
    auto devices = make_system_audio_devices({.clock = clock.function()});
    ASSERT_EQ(names_of(devices->output_devices()), std::vector<std::string>{"system"});

    auto speaker = testing::open_test_client("velmora-test-speaker", {.audio_inputs = 1});
    ASSERT_TRUE(speaker);
    *clock.now += std::chrono::milliseconds(999);
    EXPECT_EQ(names_of(devices->output_devices()), std::vector<std::string>{"system"});
    *clock.now += std::chrono::milliseconds(1);
    EXPECT_EQ(names_of(devices->output_devices()), (std::vector<std::string>{"system", speaker->name()}));
}

TEST(SystemAudioDevices, WithoutAnAnsweringServerThereAreNoDevices) {
    const testing::ScopedEnv elsewhere("JACK_DEFAULT_SERVER", "velmora-no-such-server");
    auto devices = make_system_audio_devices({.api = AudioHostApi::Jack});

    EXPECT_TRUE(names_of(devices->output_devices()).empty());
    Result<AudioDeviceInfo> none = devices->default_output_device();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "No output device");
    Result<std::unique_ptr<AudioStream>> stream = devices->open_output({}, [](void*, std::size_t) {});
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error(), "No output device");
}

// Frame n of channel k of the output test's signal: (n + 100 k) mod 256,
// over 256; no frame of it is silent on both channels.
float ramp_sample(std::uint64_t frame, std::size_t channel) {
    return static_cast<float>((frame + 100 * channel) % 256) / 256.0f;
}

struct OutputRun {
    std::vector<std::vector<float>> captured;
    std::size_t xruns = 0;
};

// A stream in the format on the device that the test client is, playing the
// ramp; what the client heard from the moment the stream ran.
OutputRun play_ramp(DeviceSampleFormat format) {
    auto speaker = testing::open_test_client("velmora-test-speaker", {.audio_inputs = 2});
    if (!speaker) return {};
    auto devices = make_system_audio_devices();
    std::uint64_t frame = 0;
    auto callback = [&frame, format](void* samples, std::size_t frames) {
        for (std::size_t n = 0; n < frames; ++n, ++frame) {
            for (std::size_t k = 0; k < 2; ++k) {
                if (format == DeviceSampleFormat::Float32) {
                    static_cast<float*>(samples)[2 * n + k] = ramp_sample(frame, k);
                } else {
                    static_cast<std::int16_t*>(samples)[2 * n + k] =
                        static_cast<std::int16_t>(ramp_sample(frame, k) * 32768.0f);
                }
            }
        }
    };
    AudioStreamRequest request;
    request.device_name = speaker->name();
    request.frames = 512;
    request.format = format;
    request.client_name = kOutputClientName;
    Result<std::unique_ptr<AudioStream>> stream = devices->open_output(request, callback);
    EXPECT_TRUE(stream.ok()) << stream.error();
    if (!stream) return {};
    // Blocks are the server's period, whatever was asked.
    EXPECT_EQ((*stream)->frames(), 256u);
    EXPECT_EQ((*stream)->sample_rate(), 48000u);
    EXPECT_EQ((*stream)->channels(), 2u);
    EXPECT_TRUE((*stream)->start().ok());
    EXPECT_EQ(speaker->ports_of(kOutputClientName).size(), 2u);
    // The stream is connected once it started; what came before is not its.
    speaker->restart_capture();
    EXPECT_TRUE(speaker->wait_for_captured_frames(4800));
    stream->reset();
    EXPECT_TRUE(speaker->ports_of(kOutputClientName).empty());
    return {speaker->captured(), speaker->xruns()};
}

// The output stream on a named device: JACK connects it there under the
// stream's client name. Both sample formats of the callbacks reach the device.
TEST(SystemAudioDevices, AnOutputStreamPlaysItsCallbackIntoTheNamedDevice) {
    struct Case {
        DeviceSampleFormat format;
        float tolerance;  // 16-bit samples reach JACK's floats through RtAudio's conversion
    };
    for (const Case& c : {Case{DeviceSampleFormat::Float32, 0.0f}, Case{DeviceSampleFormat::Int16, 1e-4f}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const OutputRun run = testing::repeat_while_overrun([&] { return play_ramp(c.format); });

        ASSERT_EQ(run.captured.size(), 2u);
        const std::vector<std::vector<float>>& captured = run.captured;
        // Capture starts a few blocks into the stream, maybe with the silence
        // of a block that began before it ran; from there on, every frame is
        // the next one.
        std::size_t start = 0;
        while (start < 2400 && captured[0][start] == 0.0f && captured[1][start] == 0.0f) ++start;
        const auto first = static_cast<std::size_t>(std::lround(captured[0][start] * 256.0f));
        const std::size_t compared = run.xruns == 0 ? 4800 : start + 256;
        for (std::size_t n = start; n < compared; ++n) {
            for (std::size_t k = 0; k < 2; ++k) {
                ASSERT_NEAR(captured[k][n], ramp_sample(first + n - start, k), c.tolerance)
                    << "frame " << n << " channel " << k;
            }
        }
    }
}

struct InputRun {
    std::vector<float> received;  // interleaved
    std::size_t xruns = 0;
};

// An input stream on the device that the test client is, which plays the
// counting signal; the first 9600 frames the callback received.
InputRun record_counting() {
    auto microphone = testing::open_test_client("velmora-test-microphone", {.audio_outputs = 2});
    if (!microphone) return {};
    microphone->play(TestSignal::counting());
    auto devices = make_system_audio_devices();
    std::vector<float> received(2 * 9600);
    std::atomic<std::size_t> frames_received{0};
    auto callback = [&](const void* samples, std::size_t frames) {
        const std::size_t at = frames_received.load();
        const std::size_t taken = std::min(frames, received.size() / 2 - at);
        std::copy_n(static_cast<const float*>(samples), 2 * taken, received.data() + 2 * at);
        frames_received.store(at + taken);
    };
    AudioStreamRequest request;
    request.device_name = microphone->name();
    request.client_name = kInputClientName;
    Result<std::unique_ptr<AudioStream>> stream = devices->open_input(request, callback);
    EXPECT_TRUE(stream.ok()) << stream.error();
    if (!stream) return {};
    EXPECT_TRUE((*stream)->start().ok());
    EXPECT_TRUE(testing::wait_until([&] { return frames_received.load() == 9600; }));
    stream->reset();
    return {received, microphone->xruns()};
}

TEST(SystemAudioDevices, AnInputStreamHandsItsCallbackTheNamedDevicesSignal) {
    const InputRun run = testing::repeat_while_overrun(record_counting);

    ASSERT_EQ(run.received.size(), 2u * 9600u);
    const std::vector<float>& received = run.received;
    // The first blocks may come before JACK connected the device; from its
    // first frame on, the counting signal, interleaved, each frame the next.
    std::size_t start = 0;
    while (start < 4800 && received[2 * start + 1] == 0.0f) ++start;
    const auto first = static_cast<std::uint64_t>(std::lround(received[2 * start] * 65536.0f));
    const std::size_t compared = run.xruns == 0 ? 9600 : start + 256;
    for (std::size_t n = start; n < compared; ++n) {
        for (std::size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(received[2 * n + k], testing::counting_sample(first + n - start, k)) << "frame " << n;
        }
    }
}

TEST(SystemAudioDevices, OpeningFailsWithTheReason) {
    auto devices = make_system_audio_devices();
    const auto silent = [](void*, std::size_t) {};
    struct Case {
        AudioStreamRequest request;
        std::string error;
    };
    const Case cases[] = {
        {{.device_name = "velmora-no-such-device"}, "No audio device named \"velmora-no-such-device\""},
        {{.format = DeviceSampleFormat::Unsupported}, kUnsupportedSampleFormat},
    };
    for (const Case& c : cases) {
        Result<std::unique_ptr<AudioStream>> stream = devices->open_output(c.request, silent);
        ASSERT_FALSE(stream.ok());
        EXPECT_EQ(stream.error(), c.error);
    }
    // JACK runs at its own rate only; the text is RtAudio's.
    Result<std::unique_ptr<AudioStream>> other_rate = devices->open_output({.sample_rate = 44100}, silent);
    ASSERT_FALSE(other_rate.ok());
    EXPECT_NE(other_rate.error().find("44100"), std::string::npos) << other_rate.error();
}

// RtAudio tells this failure through its error callback, not as an
// exception: the start still fails with its text, and nothing of it is left
// for the UI thread to log as a stream error.
TEST(SystemAudioDevices, StartingOnADeviceThatLeftFailsWithTheReason) {
    auto speaker = testing::open_test_client("velmora-test-speaker", {.audio_inputs = 2});
    ASSERT_TRUE(speaker);
    auto devices = make_system_audio_devices();
    AudioStreamRequest request;
    request.device_name = speaker->name();
    request.client_name = kOutputClientName;
    Result<std::unique_ptr<AudioStream>> stream = devices->open_output(request, [](void*, std::size_t) {});
    ASSERT_TRUE(stream.ok()) << stream.error();
    speaker.reset();
    take_audio_device_errors();

    const Result<void> started = (*stream)->start();

    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().find("JACK"), std::string::npos) << started.error();
    EXPECT_TRUE(take_audio_device_errors().empty());
}

}  // namespace
}  // namespace velmora
