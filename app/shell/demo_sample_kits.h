#pragma once
// The sample kits the demo project's tracks play on the built-in sampler, one
// per track and named after it. The build synthesises their files
// (tools/make_sample_kits.cpp) into `assets/sample_kits/<kit>/` of the
// runtime root; the demo project points its sampler states at them. Both read
// this one table, so the files made and the files played cannot drift apart.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/model/quillsynth_state.h"

namespace velmora {

// What the generator synthesises for a sample.
enum class KitSound : std::uint8_t { Kick, Snare, ClosedHat, OpenHat, Lead, Pad, Bass, Bell, Pulse };

struct DemoKitSample {
    std::string_view file_name;
    std::uint8_t root_note;  // the key at which the file plays at its own pitch
    KitSound sound;
};

// How the sampler plays the kit: the sampler has no key zones, so a note
// picks among all of a kit's samples by the mode and transposes the pick
// from its root note.
struct DemoKit {
    std::string_view name;  // the demo track's name and the kit's folder
    std::span<const DemoKitSample> samples;  // in file-name byte order, as a folder scan lists them
    QuillSynthMode mode;
    float attack;  // seconds
    float decay;
    float sustain;
    float release;
};

namespace demo_kit_samples {

// Drums at their General MIDI keys. Played in sequence, a run of notes
// gives kick, hat, snare, open hat: a beat from any rhythm.
inline constexpr DemoKitSample kDrums[] = {
    {"1-kick.wav", 36, KitSound::Kick},
    {"2-hat.wav", 42, KitSound::ClosedHat},
    {"3-snare.wav", 38, KitSound::Snare},
    {"4-hat-open.wav", 46, KitSound::OpenHat},
};
// Roots spread over the demo melody's keys (62 to 74), so no pick is
// transposed by more than an octave.
inline constexpr DemoKitSample kLead[] = {
    {"lead-D4.wav", 62, KitSound::Lead},
    {"lead-D5.wav", 74, KitSound::Lead},
    {"lead-G#4.wav", 68, KitSound::Lead},
};
inline constexpr DemoKitSample kPad[] = {
    {"pad-E3.wav", 52, KitSound::Pad},
    {"pad-E4.wav", 64, KitSound::Pad},
};
inline constexpr DemoKitSample kBass[] = {
    {"bass-C2.wav", 36, KitSound::Bass},
    {"bass-D3.wav", 50, KitSound::Bass},
    {"bass-G2.wav", 43, KitSound::Bass},
};
inline constexpr DemoKitSample kBell[] = {
    {"bell-C5.wav", 72, KitSound::Bell},
    {"bell-E4.wav", 64, KitSound::Bell},
    {"bell-G5.wav", 79, KitSound::Bell},
};
inline constexpr DemoKitSample kPulse[] = {
    {"pulse-C3.wav", 48, KitSound::Pulse},
    {"pulse-D4.wav", 62, KitSound::Pulse},
    {"pulse-G3.wav", 55, KitSound::Pulse},
};

}  // namespace demo_kit_samples

// In the order of the demo's tracks. One-shots hold at full level while the
// note is held and ring on after it; pads swell in and fade out slowly.
inline constexpr std::array<DemoKit, 6> kDemoKits{{
    {"RippleSynth", demo_kit_samples::kLead, QuillSynthMode::Random, 0.005f, 0.12f, 0.75f, 0.25f},
    {"AmberSynth", demo_kit_samples::kDrums, QuillSynthMode::Sequential, 0.001f, 0.12f, 1.0f, 0.5f},
    {"VelvetSynth", demo_kit_samples::kPad, QuillSynthMode::Random, 0.25f, 0.5f, 0.9f, 1.0f},
    {"CobaltSynth", demo_kit_samples::kBass, QuillSynthMode::Random, 0.003f, 0.2f, 0.8f, 0.12f},
    {"GlassSynth", demo_kit_samples::kBell, QuillSynthMode::Random, 0.002f, 0.12f, 1.0f, 0.8f},
    {"PulseSynth", demo_kit_samples::kPulse, QuillSynthMode::Random, 0.005f, 0.12f, 0.75f, 0.25f},
}};

}  // namespace velmora
