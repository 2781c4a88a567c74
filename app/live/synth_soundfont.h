#pragma once
// The synths of the `synths` folder share one sound font, "Velmo.sf2", which
// ships with RippleSynth; the other places they look for it get a copy before
// instruments are loaded for playback or a render.

#include <filesystem>

namespace velmora {

// With the working directory (the runtime root) as the base folder.
void ensure_synth_soundfont();

// Does nothing without `<base>/synths` or without a source among (under
// `synths`) RippleSynth/Velmo.sf2, RippleSynth/RippleSynth.vst3/Velmo.sf2 and
// the SF and Resources/SF folders of RippleSynth.vst3/Contents/x86_64-linux.
// Copies the first source found to each of `<base>/assets/Velmo.sf2` and,
// under `synths`, Velmo.sf2, PulseSynth/Velmo.sf2 and the SF and Resources/SF
// folders of PulseSynth/PulseSynth.vst3/Contents/x86_64-linux that has none,
// making the folders first. A failing target is skipped. Reports nothing.
void ensure_synth_soundfont_in(const std::filesystem::path& base);

}  // namespace velmora
