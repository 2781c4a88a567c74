// General MIDI presets as records: names, file names and the value each
// parameter takes for a program.

#include "app/quillsynth/gm_presets.h"

#include <gtest/gtest.h>

#include "app/model/gm_tables.h"

namespace velmora {
namespace {

// The number is the zero-based program plus one, padded with zeros to three digits: program 9
// becomes "010".
TEST(GmPresetName, NumbersFromOneWithThreeDigits) {
    EXPECT_EQ(gm_preset_name(0), "001 Acoustic Grand Piano");
    EXPECT_EQ(gm_preset_name(9), "010 Glockenspiel");
    EXPECT_EQ(gm_preset_name(88), "089 Pad 1 (new age)");
    EXPECT_EQ(gm_preset_name(127), "128 Gunshot");
}

// The instrument's folder comes from its file name without the extension and with underscores
// turned into spaces.
TEST(GmPresetPath, LivesInTheInstrumentsFolderUnderItsSanitisedName) {
    EXPECT_EQ(gm_preset_path("/p", "/x/Warm_Pad.vst3", 0),
              std::filesystem::path("/p/Warm Pad/001 Acoustic Grand Piano.velmopreset.json"));
    // The built-in sampler's folder is named as the user sees it.
    const std::filesystem::path path = gm_preset_path("/p", "native:quillsynth", 0);
    EXPECT_EQ(path.parent_path(), std::filesystem::path("/p/QuillSynth"));
}

// The rules are tried in a fixed order and the first match wins, whatever else the name contains.
// The call passes 0.25 as the parameter's own default, so a row that expects 0.25 is one where no
// rule applied.
TEST(GmParamValue, FirstMatchingKeywordRuleChoosesTheVoiceSlot) {
    const std::uint8_t program = 40;  // Violin: Strings
    // The expected values come from the family table itself, so retuning a voice does not break
    // this test; only the choice of slot is checked.
    const GmVoice v = gm_family_voice(gm_program_family(program));
    struct Case {
        const char* name;
        float expected;
    };
    const Case cases[] = {
        {"Amp Attack", v.attack},
        {"Filter Env Attack", v.attack},
        {"Master Cutoff", v.gain},  // the gain rule comes first
        {"Volume", v.gain},
        {"AmpAtk", v.attack},
        {"Decay", v.decay},
        {"Env Dec", v.decay},
        {"Sustain Level", v.sustain},
        {"Env_Sus", v.sustain},
        {"ReleaseTime", v.release},
        {"Env1 Rel", v.release},
        {"Filter Cutoff", v.cutoff},
        {"Cut", v.cutoff},
        {"Filter-Res", v.resonance},
        {"Resonance", v.resonance},
        {"Vibrato Rate", v.vibrato_rate},
        {"Vibrato Amount", v.vibrato_amount},
        {"Vibrato Int", v.vibrato_amount},
        {"Tremolo Rate", v.tremolo_rate},
        {"Tremolo Intensity", v.tremolo_amount},
        {"RelVel", 0.25f},         // neither "release" nor a final "rel"
        {"Vibrato", 0.25f},        // without rate or amount
        {"Tremolo Shape", 0.25f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(gm_param_value(c.name, 0.25f, program), c.expected) << c.name;
}

// A selector gets program / 127, so 64 gives about 0.504 and 127 gives 1, and its default is
// ignored: "preset" with 0.7 becomes 0 for program 0. A name without a rule keeps its default,
// limited to 0..1: 440 becomes 1 and -3 becomes 0.
TEST(GmParamValue, ProgramSelectorsTakeTheProgramAndDefaultsAreClamped) {
    EXPECT_NEAR(gm_param_value("Program", 0.0f, 64), 64.0f / 127.0f, 1e-6f);
    EXPECT_FLOAT_EQ(gm_param_value("Patch Select", 0.0f, 127), 1.0f);
    EXPECT_FLOAT_EQ(gm_param_value("preset", 0.7f, 0), 0.0f);
    EXPECT_FLOAT_EQ(gm_param_value("Frequency", 440.0f, 5), 1.0f);
    EXPECT_FLOAT_EQ(gm_param_value("Offset", -3.0f, 5), 0.0f);
}

TEST(BuildGmPreset, ListsEveryParameterInOrderWithoutStates) {
    // The ids are deliberately out of numeric order: the three lists must follow the listing, not
    // be sorted, because entry i of each belongs to the same parameter.
    const std::vector<PluginParamInfo> params = {{"Level", 0.5, 7}, {"Gain dB", 0.9, 3}, {"Program", 0.0, 11}};
    const Vst3PresetFile preset = build_gm_preset("/x/My_Synth.vst3", params, 24);
    EXPECT_EQ(preset.version, 1u);
    EXPECT_EQ(preset.name, "025 Acoustic Guitar (nylon)");
    EXPECT_EQ(preset.plugin, "My Synth");
    EXPECT_EQ(preset.param_names, (std::vector<std::string>{"Level", "Gain dB", "Program"}));
    EXPECT_EQ(preset.param_ids, (std::vector<std::uint32_t>{7, 3, 11}));
    ASSERT_EQ(preset.param_values.size(), 3u);
    // "Level" on its own keeps its listed default, while "Gain dB" below takes the guitar voice's
    // gain instead of its 0.9.
    EXPECT_FLOAT_EQ(preset.param_values[0], 0.5f);
    EXPECT_FLOAT_EQ(preset.param_values[1], gm_family_voice(GmFamily::Guitar).gain);
    // Program 24 on the selector is 24 / 127, about 0.189.
    EXPECT_NEAR(preset.param_values[2], 24.0f / 127.0f, 1e-6f);
    EXPECT_TRUE(preset.component_state.empty());
    EXPECT_TRUE(preset.controller_state.empty());
    EXPECT_FALSE(preset.quillsynth.has_value());
}

}  // namespace
}  // namespace velmora
