/*
 * Derives per-track tables from the track list, index for index. The settings are built anew on
 * each call, while the meter slots are resized in place, so entries at indices that remain keep
 * their readings.
 */
#include "app/live/engine_tables.h"

namespace velmora {

std::vector<TrackMixSettings> track_mix_settings_of(const std::vector<Track>& tracks) {
    std::vector<TrackMixSettings> settings;
    settings.reserve(tracks.size());
    for (const Track& track : tracks) settings.push_back({track.level, track.muted, track.solo});
    return settings;
}

void fit_meter_slots(std::vector<TrackMeterSlot>& slots, const std::vector<Track>& tracks) {
    slots.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        slots[i].effect_in.resize(tracks[i].effects.size(), 0.0f);
        slots[i].effect_out.resize(tracks[i].effects.size(), 0.0f);
    }
}

}  // namespace velmora
