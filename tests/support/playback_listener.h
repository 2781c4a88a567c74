#pragma once
// A listener on the test JACK server for Velmora's playback: it starts the
// output into the listener, and judges what it hears a few blocks after a
// change (the tone's pitch and level, and the overruns meanwhile).

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"
#include "support/jack_test_client.h"
#include "support/signal_measure.h"

namespace velmora::testing {

struct HeardTone {
    double frequency = 0.0;
    float peak = 0.0f;
};

// Opens a listener and plays into it from the start, the song playing or
// not (then only the output runs); null, with the test failed, when either
// cannot be had.
inline std::unique_ptr<JackTestClient> listen_to_playback(DawApp& app, bool song) {
    auto listener = open_test_client("velmora-test-listener", {.audio_inputs = 2});
    if (!listener) return nullptr;
    app.settings.output_device = listener->name();
    set_song_playing(app, song);
    const Result<void> started = start_playback(app, true);
    EXPECT_TRUE(started.ok()) << started.error();
    if (!started.ok()) return nullptr;
    EXPECT_TRUE(listener->wait_for_captured_frames(listener->sample_rate() / 4));
    return listener;
}

// The left channel's `judged_frames` after the first `allowed_frames` from
// now on (what a change may take to be heard); adds the overruns to `xruns`.
inline HeardTone hear_tone_after(JackTestClient& listener, std::size_t& xruns, std::size_t allowed_frames,
                                 std::size_t judged_frames) {
    const std::size_t xruns_before = listener.xruns();
    listener.restart_capture();
    EXPECT_TRUE(listener.wait_for_captured_frames(allowed_frames + judged_frames));
    const std::vector<float> left = listener.captured()[0];
    xruns += listener.xruns() - xruns_before;
    if (left.size() < allowed_frames + judged_frames) return {};
    const std::span<const float> judged = std::span(left).subspan(allowed_frames, judged_frames);
    return {tone_frequency(judged, listener.sample_rate()), peak_level(judged)};
}

}  // namespace velmora::testing
