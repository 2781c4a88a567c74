#pragma once
// Seeking, the song flag, stopping and pausing: the transport operations that
// act on the handles shared with the output callback.

#include "app/shell/daw_app.h"

namespace velmora {

void seek_to_beat(DawApp& app, float beat);

void set_song_playing(DawApp& app, bool on);

void stop_engine(DawApp& app, bool reset);

void stop_playback(DawApp& app);

void pause_playback(DawApp& app);

std::uint32_t effective_buffer_size(const DawApp& app);

std::uint32_t stream_buffer_frames(const DawApp& app);

void publish_selected_track(DawApp& app);

}  // namespace velmora
