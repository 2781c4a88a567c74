#pragma once
// Taking the application from stopped to playing: the output stream opens on
// the chosen device first, so that everything the engine prepares (plug-in
// instances, the clip schedule, positions, MIDI input) uses the rate and block
// length the device really gave, then every track's instances are filled, the
// callback's env is made and the stream starts.

#include "app/shell/daw_app.h"
#include "app/live/effect_chain.h"

namespace velmora {

// Opens the output device and plays: from beat 0 (arming the restart and
// the fade-in) or from the playhead. Fails with the device's text, or
// while a render runs; succeeds at once while playing.
Result<void> start_playback(DawApp& app, bool from_start);

Result<void> play_from_start(DawApp& app);

// The rate beats and samples convert at: the last stream's, the
// settings' until a stream opened.
std::uint32_t engine_sample_rate(const DawApp& app);

// How live instances are made now.
LiveLoadSettings live_load_settings(const DawApp& app, std::size_t channels);

// A stream opened at this rate with blocks up to this long: instances
// made for another rate or a shorter block are made again (their sound
// kept), the playhead keeps its beat.
void adopt_stream_format(DawApp& app, std::uint32_t sample_rate, std::uint32_t max_block);

// Makes the track's missing live instrument and effects, each given the
// track's stored sound; true when an instrument was made. A plug-in that
// does not load is named in the status.
bool fill_track_instances(DawApp& app, std::size_t track_index, std::size_t channels);

}  // namespace velmora
