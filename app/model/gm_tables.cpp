#include "app/model/gm_tables.h"

#include <array>
#include <cstddef>

namespace velmora {

namespace {

// The part of a voice that differs between families.
struct FamilyTone {
    float gain, attack, decay, sustain, release, cutoff, resonance;
};

// Indexed by GmFamily.
constexpr std::array<FamilyTone, 16> kFamilyTones = {{
    {0.85f, 0.12f, 0.35f, 0.6f, 0.35f, 0.55f, 0.25f},  // Piano
    {0.85f, 0.08f, 0.3f, 0.55f, 0.4f, 0.65f, 0.25f},   // ChromaticPercussion
    {0.9f, 0.02f, 0.25f, 0.8f, 0.25f, 0.6f, 0.2f},     // Organ
    {0.8f, 0.06f, 0.3f, 0.5f, 0.35f, 0.6f, 0.25f},     // Guitar
    {0.85f, 0.03f, 0.25f, 0.45f, 0.2f, 0.35f, 0.2f},   // Bass
    {0.8f, 0.45f, 0.4f, 0.75f, 0.7f, 0.55f, 0.3f},     // Strings
    {0.8f, 0.35f, 0.4f, 0.75f, 0.7f, 0.55f, 0.3f},     // Ensemble
    {0.85f, 0.2f, 0.35f, 0.6f, 0.4f, 0.65f, 0.3f},     // Brass
    {0.8f, 0.15f, 0.35f, 0.6f, 0.45f, 0.6f, 0.3f},     // Reed
    {0.8f, 0.35f, 0.4f, 0.7f, 0.6f, 0.55f, 0.25f},     // Pipe
    {0.9f, 0.05f, 0.25f, 0.6f, 0.3f, 0.75f, 0.35f},    // SynthLead
    {0.75f, 0.6f, 0.45f, 0.8f, 0.8f, 0.5f, 0.25f},     // SynthPad
    {0.75f, 0.3f, 0.4f, 0.65f, 0.7f, 0.7f, 0.6f},      // SynthEffects
    {0.8f, 0.15f, 0.35f, 0.6f, 0.45f, 0.6f, 0.25f},    // Ethnic
    {0.85f, 0.02f, 0.2f, 0.3f, 0.15f, 0.7f, 0.25f},    // Percussive
    {0.7f, 0.25f, 0.35f, 0.6f, 0.8f, 0.7f, 0.5f},      // SoundEffects
}};

// Modulation is deliberately the same for every family: gentle enough not to
// colour any instrument much.
constexpr float kVibratoRate = 0.35f;
constexpr float kVibratoAmount = 0.25f;
constexpr float kTremoloRate = 0.3f;
constexpr float kTremoloAmount = 0.2f;

constexpr std::uint8_t kProgramsPerFamily = 8;
constexpr std::uint8_t kFirstSoundEffectsProgram = 120;

}  // namespace

GmFamily gm_program_family(std::uint8_t program) {
    if (program >= kFirstSoundEffectsProgram) return GmFamily::SoundEffects;
    return static_cast<GmFamily>(program / kProgramsPerFamily);
}

GmVoice gm_family_voice(GmFamily family) {
    const FamilyTone& tone = kFamilyTones[static_cast<std::size_t>(family)];
    return GmVoice{tone.gain,     tone.attack,   tone.decay,     tone.sustain,
                   tone.release,  tone.cutoff,   tone.resonance, kVibratoRate,
                   kVibratoAmount, kTremoloRate, kTremoloAmount};
}

}  // namespace velmora
