/*
 * Collects channel and meta events in call order and turns them into an encoded file on disk. The
 * chained calls only append to a list; sorting and the conversion to delta times wait until
 * write_midi builds each track, so events may be added in any tick order.
 */
#pragma once
// Standard MIDI Files written for tests: track chunks built from events at
// absolute ticks, 480 ticks per quarter note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/core/file_io.h"
#include "app/model/smf.h"

namespace velmora::testing {

constexpr std::uint16_t kTicks = 480;

// One track chunk, written as events at absolute ticks.
class TrackBuilder {
public:
    TrackBuilder& note(std::uint8_t channel, std::uint8_t key, std::uint32_t on_tick, std::uint32_t off_tick,
                       std::uint8_t velocity = 100) {
        add(on_tick, SmfChannelMessage{SmfMessageKind::NoteOn, channel, key, velocity});
        add(off_tick, SmfChannelMessage{SmfMessageKind::NoteOff, channel, key, 0});
        return *this;
    }
    TrackBuilder& program(std::uint8_t channel, std::uint8_t program, std::uint32_t tick = 0) {
        add(tick, SmfChannelMessage{SmfMessageKind::ProgramChange, channel, program, 0});
        return *this;
    }
    TrackBuilder& controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value, std::uint32_t tick) {
        add(tick, SmfChannelMessage{SmfMessageKind::ControlChange, channel, number, value});
        return *this;
    }
    TrackBuilder& tempo_bpm(double bpm, std::uint32_t tick = 0) {
        // Microseconds per quarter note, stored as three big-endian bytes: 120 bpm gives 500000,
        // or 07 A1 20. Below about 3.58 bpm the value outgrows 24 bits and its top bits are lost.
        const auto micros = static_cast<std::uint32_t>(std::lround(60'000'000.0 / bpm));
        add(tick, SmfMetaEvent{0x51, {std::uint8_t(micros >> 16), std::uint8_t(micros >> 8), std::uint8_t(micros)}});
        return *this;
    }

    SmfTrack build() const {
        std::vector<Timed> sorted = events_;
        // Stable, so events on one tick keep the order they were added: a program change added
        // before a note at tick 0 still precedes it.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
        SmfTrack track;
        std::uint32_t previous = 0;
        for (const Timed& timed : sorted) {
            // Ticks 0, 480, 960 become deltas 0, 480, 480; the unsigned subtraction relies on the
            // sort.
            track.events.push_back(SmfEvent{timed.tick - previous, timed.body});
            previous = timed.tick;
        }
        track.events.push_back(SmfEvent{0, SmfMetaEvent{smf_meta_end_of_track, {}}});
        return track;
    }

private:
    struct Timed {
        std::uint32_t tick;
        decltype(SmfEvent::body) body;
    };
    void add(std::uint32_t tick, decltype(SmfEvent::body) body) { events_.push_back(Timed{tick, std::move(body)}); }

    std::vector<Timed> events_;
};

inline void write_midi(const std::filesystem::path& path, const std::vector<TrackBuilder>& tracks) {
    SmfFile file;
    file.format = tracks.size() == 1 ? 0 : 1;
    file.division = SmfMetricalDivision{kTicks};
    for (const TrackBuilder& track : tracks) file.tracks.push_back(track.build());
    auto bytes = encode_smf(file);
    // A failed assertion returns from this function only, so the calling test runs on.
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto written = write_file_atomically(path, *bytes);
    ASSERT_TRUE(written.ok()) << written.error();
}

// Rounds to the nearest tick: 1.5 beats give 720. Beats must not be negative, as the result is
// unsigned.
inline std::uint32_t ticks(double beats) { return static_cast<std::uint32_t>(std::lround(beats * kTicks)); }

}  // namespace velmora::testing
