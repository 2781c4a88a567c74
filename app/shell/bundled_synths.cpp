/*
 * Keeps a fixed table of instrument descriptions and filters it by what is on disk. The filter
 * walks the table in order and copies out the entries whose name, bare or with a plug-in
 * extension, exists in the given folder. The table is built on the first call and shared by later
 * ones. Copied entries hold views of string literals, so they outlive the returned vector.
 */
#include "app/shell/bundled_synths.h"

#include <string>
#include <system_error>

namespace velmora {

const std::array<BundledSynthNote, 6>& bundled_synth_notes() {
    static const std::array<BundledSynthNote, 6> notes = {{
        {"VelvetSynth", "soft, slowly moving pads",
         {"- Two detuned oscillators per voice", "- Gentle low-pass filter with drift", "- Long attack and release",
          "- Built-in stereo chorus"}},
        {"CobaltSynth", "cold, glassy bells and keys",
         {"- FM operators with ratio presets", "- Bright metallic transients", "- Velocity to brightness",
          "- Short plate reverb"}},
        {"RippleSynth", "plucks and arpeggio lines",
         {"- Karplus-style plucked strings", "- Damping and body controls", "- Tight, percussive envelopes",
          "- Tempo-synced echo"}},
        {"PulseSynth", "punchy basses and leads",
         {"- Pulse-width oscillators", "- Resonant ladder filter", "- Mono and legato modes",
          "- Glide between notes"}},
        {"AmberSynth", "warm analogue-style polyphony",
         {"- Saw and square oscillators", "- Filter envelope with key tracking", "- Unison up to four voices",
          "- Subtle tape saturation"}},
        {"MossSynth", "grainy textures and drones",
         {"- Wavetable scanning", "- Noise layer with its own filter", "- Slow random modulation",
          "- Wide stereo spread"}},
    }};
    return notes;
}

std::vector<BundledSynthNote> installed_synth_notes(const std::filesystem::path& synths_folder) {
    std::vector<BundledSynthNote> installed;
    for (const BundledSynthNote& note : bundled_synth_notes()) {
        const std::string name(note.name);
        std::error_code error;
        // With an error_code, exists returns false on failure instead of throwing, so a missing
        // folder simply yields an empty list. For MossSynth the tries are MossSynth,
        // MossSynth.vst3 and MossSynth.clap, ending at the first hit.
        const bool present = std::filesystem::exists(synths_folder / name, error) ||
                             std::filesystem::exists(synths_folder / (name + ".vst3"), error) ||
                             std::filesystem::exists(synths_folder / (name + ".clap"), error);
        if (present) installed.push_back(note);
    }
    return installed;
}

}  // namespace velmora
