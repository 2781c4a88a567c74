#pragma once
// General MIDI families and the generic voice each one gets, so a plug-in
// without presets can still be given a plausible sound for any of the 128
// General MIDI programs.

#include <cstdint>

namespace velmora {

// The sixteen families of General MIDI Level 1, eight programs each, in the
// standard's order (Piano is 0, SoundEffects is 15).
enum class GmFamily : std::uint8_t {
    Piano,
    ChromaticPercussion,
    Organ,
    Guitar,
    Bass,
    Strings,
    Ensemble,
    Brass,
    Reed,
    Pipe,
    SynthLead,
    SynthPad,
    SynthEffects,
    Ethnic,
    Percussive,
    SoundEffects,
};

// Normalised (0..1) values for the plug-in parameters whose names the preset
// generator recognises.
struct GmVoice {
    float gain = 0.0f;
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
    float cutoff = 0.0f;     // filter cutoff
    float resonance = 0.0f;  // filter resonance
    float vibrato_rate = 0.0f;
    float vibrato_amount = 0.0f;
    float tremolo_rate = 0.0f;
    float tremolo_amount = 0.0f;
};

// Program numbers are 0-based; anything past 119 (including values a MIDI
// byte cannot carry) counts as SoundEffects rather than failing.
GmFamily gm_program_family(std::uint8_t program);

GmVoice gm_family_voice(GmFamily family);

}  // namespace velmora
