#pragma once
// A storm of MIDI events as a broken or flooded source sends them: valid
// channel messages, malformed and truncated ones, system-exclusive messages
// whole, split and never ended, bare data bytes, system messages and plain
// noise. The same seed gives the same storm.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace velmora::testing {

inline std::vector<std::vector<std::uint8_t>> midi_storm(std::size_t count, std::uint32_t seed,
                                                         std::size_t longest = 32) {
    std::mt19937 random(seed);
    auto below = [&](unsigned limit) { return static_cast<std::uint8_t>(random() % limit); };
    auto data = [&] { return below(0x80); };
    auto status = [&] { return static_cast<std::uint8_t>(0x80 + below(0x70)); };  // a channel status
    auto length = [&](std::size_t most) { return 1 + random() % most; };
    constexpr std::uint8_t kSystem[] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7,
                                        0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

    std::vector<std::vector<std::uint8_t>> storm;
    storm.reserve(count);
    while (storm.size() < count) {
        std::vector<std::uint8_t> event;
        switch (random() % 9) {
            case 0:  // a valid three-byte channel message
                event = {static_cast<std::uint8_t>(0x80 + 0x10 * below(4) + below(16)), data(), data()};
                if (random() % 2 == 0) event[0] = static_cast<std::uint8_t>(0xE0 + below(16));
                break;
            case 1:  // a valid two-byte one: program change, channel pressure
                event = {static_cast<std::uint8_t>(0xC0 + 0x10 * below(2) + below(16)), data()};
                break;
            case 2:  // a status byte with any bytes after it
                event = {status()};
                for (std::size_t i = length(5); i > 0; --i) event.push_back(below(256));
                break;
            case 3:  // a lone status byte
                event = {status()};
                break;
            case 4:  // a whole system-exclusive message
                event = {0xF0};
                for (std::size_t i = length(longest - 2) - 1; i > 0; --i) event.push_back(data());
                event.push_back(0xF7);
                break;
            case 5:  // one that never ends
                event = {0xF0};
                for (std::size_t i = length(longest - 1) - 1; i > 0; --i) event.push_back(data());
                break;
            case 6:  // bare data bytes, now and then ending a system-exclusive message
                for (std::size_t i = length(8); i > 0; --i) event.push_back(data());
                if (random() % 4 == 0) event.push_back(0xF7);
                break;
            case 7:  // a system message, its data bytes not always there
                event = {kSystem[random() % std::size(kSystem)]};
                for (std::size_t i = random() % 3; i > 0; --i) event.push_back(data());
                break;
            default:  // noise
                for (std::size_t i = length(longest); i > 0; --i) event.push_back(below(256));
                break;
        }
        storm.push_back(std::move(event));
    }
    return storm;
}

}  // namespace velmora::testing
