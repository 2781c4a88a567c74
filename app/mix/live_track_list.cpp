/*
 * Copies the tracks and sizes the mix memory from that same vector, so both agree.
 */
#include "app/mix/live_track_list.h"

namespace velmora {

LiveTrackListHandle new_live_track_list(const std::vector<TrackRuntime>& tracks, std::size_t frames) {
    auto list = std::make_shared<LiveTrackList>();
    list->tracks = tracks;
    list->mix = new_mix_state(tracks.size(), frames);
    return list;
}

}  // namespace velmora
