// Which events of a MIDI stream reach the handler: system-exclusive messages,
// split over events or never ended, timing and sensing are left out; every
// other event goes on as it came.

#include <gtest/gtest.h>

#include <vector>

#include "app/live/midi_event_reader.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One reader serves the whole list, because a system-exclusive message left open by one event
// decides what happens to the next. A new reader for each call keeps an unfinished message from
// leaking into the following case.
std::vector<Bytes> passed_on(const std::vector<Bytes>& events) {
    MidiEventReader reader;
    std::vector<Bytes> passed;
    for (const Bytes& event : events) {
        // An empty result means the event was left out. Otherwise the bytes are copied, so the
        // comparison does not depend on what the reader returned.
        if (const auto message = read_midi_event(reader, event)) passed.emplace_back(message->begin(), message->end());
    }
    return passed;
}

TEST(MidiEventReader, LeavesOutSystemExclusiveTimingAndSensingOnly) {
    const Bytes note{0x90, 60, 100};
    struct Case {
        const char* what;
        std::vector<Bytes> events;
        std::vector<Bytes> passed;
    };
    // In "real-time inside one", 0xF0 opens a message, 0xF8 is dropped as clock, 0xFA passes
    // without closing the message, and {2, 0xF7} is swallowed as its end. That leaves 0xFA and the
    // note.
    const Case cases[] = {
        {"channel messages, any length",
         {note, {0xC0, 5}, {0xB0, 7, 64, 1, 2}},
         {note, {0xC0, 5}, {0xB0, 7, 64, 1, 2}}},
        {"an empty event", {{}, note}, {note}},
        {"clock, sensing and time code", {{0xF8}, {0xFE}, {0xF1, 0x10}, note}, {note}},
        {"other real-time and common messages", {{0xFA}, {0xFF}, {0xF2, 1, 2}}, {{0xFA}, {0xFF}, {0xF2, 1, 2}}},
        {"a whole system-exclusive message", {{0xF0, 0x7E, 1, 0xF7}, note}, {note}},
        {"one split over events", {{0xF0, 1, 2}, {3, 4}, {5, 0xF7}, note}, {note}},
        {"its end byte alone", {{0xF0, 1}, {0xF7}, {0x40, 0x40, 0x40}}, {{0x40, 0x40, 0x40}}},
        {"real-time inside one", {{0xF0, 1}, {0xF8}, {0xFA}, {2, 0xF7}, note}, {{0xFA}, note}},
        {"one never ended, then keys", {{0xF0, 1, 2}, note, {0x80, 60, 0}}, {note, {0x80, 60, 0}}},
        {"one never ended, then another", {{0xF0, 1}, {0xF0, 2, 0xF7}, note}, {note}},
        {"bare data bytes outside one", {{0x40}, {1, 2, 3}}, {{0x40}, {1, 2, 3}}},
        {"a malformed channel message", {{0x90, 0xBC, 90}}, {{0x90, 0xBC, 90}}},
    };
    for (const Case& c : cases) EXPECT_EQ(passed_on(c.events), c.passed) << c.what;
}

}  // namespace
}  // namespace velmora
