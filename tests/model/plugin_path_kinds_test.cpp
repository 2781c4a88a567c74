/*
 * Runs tables of strings through the functions that classify a plugin by its path and that turn
 * paths and parameter names into display or comparison text. One loop per table checks the rows,
 * and a failure prints the input in quotes so that blanks at its ends show. The tables mix both
 * slash styles, since either must separate components.
 */
#include "app/model/plugin_path_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The two answers are independent: `Native:QuillSynth` is QuillSynth without being native, and
// `native:other` is the reverse. Neither can be derived from the other.
TEST(InstrumentIdentity, NativeAndQuillSynthPaths) {
    const struct {
        const char* path;
        bool native;
        bool quillsynth;
    } cases[] = {
        {"native:quillsynth", true, true},
        {"Native:QuillSynth", false, true},   // the prefix test is case-sensitive, the QuillSynth test is not
        {"NATIVE:QUILLSYNTH", false, true},
        {"native:other", true, false},
        {"native:", true, false},
        {"native:quillsynth ", true, false},  // nothing is trimmed
        {" native:quillsynth", false, false},
        {"native:quillsynt", true, false},
        {"native:quillsynthx", true, false},
        {"native", false, false},
        {"", false, false},
        {"synths/native:quillsynth", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_native_instrument_path(c.path), c.native) << '"' << c.path << '"';
        EXPECT_EQ(is_quillsynth_path(c.path), c.quillsynth) << '"' << c.path << '"';
    }
}

// The case-sensitive native prefix goes before the extension, so `native:x.clap` stays Native. The
// extension is compared without case, and Vst3 is the answer for whatever is left, even the empty
// path.
TEST(InstrumentIdentity, FormatComesFromThePrefixOrTheFinalComponentsExtension) {
    const struct {
        const char* path;
        PluginFormat format;
    } cases[] = {
        {"native:quillsynth", PluginFormat::Native},
        {"native:other", PluginFormat::Native},
        {"native:x.clap", PluginFormat::Native},
        {"NATIVE:QUILLSYNTH", PluginFormat::Vst3},
        {"X.CLAP", PluginFormat::Clap},
        {"x.Clap", PluginFormat::Clap},
        {"/usr/lib/clap/Pad_Box.clap", PluginFormat::Clap},
        {"D:\\clap\\bass_synth.mk2.clap", PluginFormat::Clap},
        {"C:\\Plugins\\Pad.clap\\", PluginFormat::Clap},  // a trailing separator keeps the final component
        {"/usr/lib/clap/Pad.clap/", PluginFormat::Clap},
        {"x.clap ", PluginFormat::Vst3},
        {".clap", PluginFormat::Vst3},  // a name that is only an extension has none
        {"/usr/lib/clap/.clap", PluginFormat::Vst3},
        {"x.clapx", PluginFormat::Vst3},
        {"plugins.clap/Synth", PluginFormat::Vst3},  // only the final component counts
        {"plugins.clap\\Synth", PluginFormat::Vst3},
        {"/usr/lib/vst3/Warm_Pad.vst3", PluginFormat::Vst3},
        {"Synth", PluginFormat::Vst3},
        {"..", PluginFormat::Vst3},
        {"", PluginFormat::Vst3},
        {"/", PluginFormat::Vst3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugin_format_of_path(c.path), c.format) << '"' << c.path << '"';
    }
}

// Just the last extension goes: `bass_synth.mk2.clap` loses `.clap` and keeps `.mk2`. A path that
// matches QuillSynth in whatever case gets the fixed name, while `native:other` has none and shows
// in full.
TEST(InstrumentIdentity, DisplayNameIsTheStemWithUnderscoresAsBlanks) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"native:quillsynth", "QuillSynth"},
        {"NATIVE:QUILLSYNTH", "QuillSynth"},
        {"native:other", "native:other"},
        {"C:\\Plugins\\Warm_Pad.vst3", "Warm Pad"},
        {"D:\\clap\\bass_synth.mk2.clap", "bass synth.mk2"},
        {"C:\\Plugins\\Warm_Pad.vst3\\", "Warm Pad"},
        {"/usr/lib/vst3/Warm_Pad.vst3/", "Warm Pad"},
        {"synths/RippleSynth/RippleSynth.vst3", "RippleSynth"},
        {"A_B__C", "A B  C"},  // each underscore one blank, runs kept
        {"_Lead_.vst3", " Lead "},  // not trimmed
        {".hidden", ".hidden"},
        {"/usr/lib/vst3/.clap", ".clap"},
        {"..", ".."},
        {"Synth", "Synth"},
        {"/", "/"},  // no final component: the whole path
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instrument_display_name(c.path), c.name) << '"' << c.path << '"';
    }
}

// ASCII letters become lower case and the separators drop out, so `FM-Ratio_2` gives `fmratio2`. A
// name made of separators alone becomes empty, so different names can end up equal.
TEST(InstrumentIdentity, NormalizedParameterNames) {
    const struct {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"Filter Cutoff", "filtercutoff"},
        {"FM-Ratio_2", "fmratio2"},
        {"", ""},
        {" -_ ", ""},
        {"\xC3\x84-Gain", "\xC3\x84gain"},  // "Ä-Gain": the non-ASCII letter keeps its case
        {"Env.Attack", "env.attack"},
        {"Vol\tume", "vol\tume"},  // only blanks, "_" and "-" are removed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_param_name(c.name), c.normalized) << '"' << c.name << '"';
    }
}

}  // namespace
}  // namespace velmora
