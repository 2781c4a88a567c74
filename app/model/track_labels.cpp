/*
 * Looks up fixed names by MIDI program number and supplies the starting lane names. Melodic
 * programs index a full table directly, while drum kits are searched for, because only some
 * numbers have one. The returned views point at string literals, so they stay valid for the whole
 * run; the lane lists are built anew and belong to the caller.
 */
#include "app/model/track_labels.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velmora {

namespace {

// Position is the zero-based program number, in groups of 8: program 33 is the second entry of the
// bass group, "Electric Bass (finger)". Entries must not be moved or left out. A missing one would
// shift all names after it and leave an empty name at the end without a compile error.
constexpr std::array<std::string_view, 128> kGmProgramNames = {
    // Piano
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
    // Chromatic percussion
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    // Organ
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    // Bass
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1",
    "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    // Strings
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp",
    "Timpani",
    // Ensemble
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    // Brass
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
    "Synth Brass 2",
    // Reed
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    // Pipe
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    // Synth lead
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
    "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    // Synth pad
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)",
    "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    // Synth effects
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    // Ethnic
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    // Percussive
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
    "Reverse Cymbal",
    // Sound effects
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
};

// Carries its program number explicitly, as the kits' numbers have gaps and position in the table
// says nothing.
struct DrumKit {
    std::uint8_t program;
    std::string_view name;
};

constexpr std::array<DrumKit, 9> kDrumKits = {{
    {0, "Standard Kit"},
    {8, "Room Kit"},
    {16, "Power Kit"},
    {24, "Electronic Kit"},
    {25, "TR-808 Kit"},
    {32, "Jazz Kit"},
    {40, "Brush Kit"},
    {48, "Orchestra Kit"},
    {56, "Sound FX Kit"},
}};

// Has the same type as the program argument, which std::min needs to deduce a single type.
constexpr std::uint8_t kLastGmProgram = 127;

}  // namespace

std::string_view gm_program_name(std::uint8_t program) {
    // The clamp keeps the index inside the table, since a byte can reach 255: 200 gives the last
    // name, "Gunshot".
    return kGmProgramNames[std::min(program, kLastGmProgram)];
}

std::optional<std::string_view> drum_kit_name(std::uint8_t program) {
    // Only an exact number matches: 40 gives "Brush Kit", 41 gives none rather than the nearest
    // lower kit. Callers have to handle the missing name.
    const auto kit = std::find_if(kDrumKits.begin(), kDrumKits.end(),
                                  [program](const DrumKit& k) { return k.program == program; });
    if (kit == kDrumKits.end()) return std::nullopt;
    return kit->name;
}

std::vector<std::string> default_cc_lane_names() {
    // The number after "CC" is the MIDI controller's own, so number and word in a label belong
    // together.
    return {"CC1 Modwheel", "CC7 Volume", "CC10 Pan", "CC11 Expression", "CC64 Sustain"};
}

std::vector<std::string> default_param_lane_names() {
    return {"Gain", "Cutoff", "Resonance", "Attack", "Release"};
}

}  // namespace velmora
