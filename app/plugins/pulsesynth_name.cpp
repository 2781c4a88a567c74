/*
 * Matches by substring after lower-casing, so "/synths/PulseSynth.vst3" and "PULSESYNTH 2" both
 * count.
 */
#include "app/plugins/pulsesynth_name.h"

#include <string>

#include "app/core/text.h"

namespace velmora {

bool is_pulsesynth_name(std::string_view text) {
    return ascii_lower(text).find("pulsesynth") != std::string::npos;
}

}  // namespace velmora
