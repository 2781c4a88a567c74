/*
 * Mixes the name's bytes one at a time into a 32-bit hash and cuts the colour from it.
 */
#include "app/model/name_color.h"

namespace velmora {

std::array<std::uint8_t, 3> color_from_name(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // A negative char widened directly would also flip the hash's upper bits.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return {static_cast<std::uint8_t>(hash >> 16), static_cast<std::uint8_t>(hash >> 8), static_cast<std::uint8_t>(hash)};
}

}  // namespace velmora
