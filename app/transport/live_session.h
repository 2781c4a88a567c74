#pragma once
// The live session: playback, recording, the device streams, MIDI inputs
// and the clip preview.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/live/audio_device_layer.h"
#include "app/live/device_connection.h"
#include "app/live/live_output.h"
#include "app/live/take_writer.h"

namespace velmora {

struct LiveSession {
    bool playing = false;
    bool recording = false;
    bool record_audio = false;
    bool record_midi = true;
    bool record_automation = false;
    bool record_performance = false;
    bool recording_started_playback = false;
    std::optional<float> loop_start_beat;
    std::optional<float> loop_end_beat;
    std::optional<std::uint32_t> pending_buffer_size;
    bool buffer_change_pending = false;
    std::optional<std::chrono::steady_clock::time_point> resume_at;
    // Toolkit time of the last playhead reading while playing.
    std::optional<double> playhead_stamp;
    // The output stream: open while playing; a graph client (JACK) opens at
    // the first play and stays open, playing silence, until the program
    // ends, its device changes or the device loses it.
    std::unique_ptr<LiveOutput> live_output;
    // While playing: the play's hold on live_output. Releasing it silences
    // the output, and closes it unless it is a graph client.
    std::unique_ptr<DeviceConnection> output_stream;
    std::unique_ptr<DeviceConnection> input_stream;
    // The file the input stream's audio streams into while recording audio.
    std::unique_ptr<AudioTakeWriter> audio_take;
    std::vector<std::unique_ptr<DeviceConnection>> midi_inputs;
    // Device channel count of the running stream (at least 1).
    std::size_t stream_channels = 2;
    // The rate and the largest block of the last output stream, which the
    // engine and every live instance run at; 0 until a stream opened.
    std::uint32_t live_sample_rate = 0;
    std::uint32_t live_max_block = 0;
    // The start-up sound's stream and player, kept so that it plays on.
    std::unique_ptr<DeviceConnection> startup_sound;
    // The system's audio devices, or a test's.
    std::shared_ptr<AudioDeviceLayer> audio_devices;
    // The previewed clip's file playing on a stream of its own, beside the
    // engine and the transport; releasing it stops the sound and closes
    // the stream.
    std::unique_ptr<DeviceConnection> preview_player;
    std::optional<std::uint64_t> preview_clip_id;
    // Previews repeat their file until stopped.
    bool preview_loop = false;
    // The master meter's level: jumps up to a peak, falls by 0.92 a frame.
    float master_meter_level = 0.0f;
};

}  // namespace velmora
