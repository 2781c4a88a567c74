#pragma once
// Making a live instrument for a track, and giving any freshly made live
// instance the track's stored sound before it plays: otherwise the user would
// hear defaults, and the next save would store them over the sound they made.

#include <optional>

#include "app/live/effect_chain.h"
#include "app/model/track.h"
#include "app/plugins/plugin_instance.h"

namespace velmora {

// The track's instrument from the plug-in folders (a CLAP one with its stored
// id, else its file's first, which is then stored), `channels` outputs (at
// most 16 for CLAP), no inputs. None for a built-in instrument, a file
// outside the plug-in folders or one that does not load.
std::optional<SharedPluginInstance> load_live_instrument(Track& track, const LiveLoadSettings& settings);

// The instrument's parameter list becomes the track's (stored values carried
// over by id, else by name, the MIDI program onto its program parameter);
// then the stored state is loaded and the values read back, or, without a
// stored state, each stored value is set on the instance.
void adopt_instrument_values(Track& track, const SharedPluginInstance& instrument);

// The same for one effect slot, whose sound lives in its values alone.
void adopt_effect_values(EffectSlot& slot, const SharedPluginInstance& effect);

}  // namespace velmora
