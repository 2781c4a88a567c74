// A burst of parameter changes far larger than the queue that carries them
// to the processing thread, through both hosts and the real test synth: the
// plug-in plays with each parameter's last value, in the first block after
// the burst and in the ones after it (no older value arriving late).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/core/param_change_queue.h"
#include "app/plugins/plugin_loader.h"

namespace velmora {
namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;

std::uint32_t param_id(const SharedPluginInstance& instance, const std::string& name) {
    for (const PluginParamInfo& param : list_shared_plugin_params(instance)) {
        if (param.name == name) return param.id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// The synth's output for one held A4 at full velocity, `frame` frames after
// its note-on, with Level `level` and Gain dB `gain_db`.
double a4_sample(double level, double gain_db, std::size_t frame) {
    const double step = 2.0 * std::numbers::pi / kRate;
    return std::pow(10.0, gain_db / 20.0) * level * std::sin(step * 440.0 * static_cast<double>(frame));
}

TEST(ParamChangeBurst, ThePluginPlaysTheLastValueOfEveryParameter) {
    const struct {
        const char* name;
        PluginLoadRequest request;
    } formats[] = {
        {"VST3",
         {.format = PluginFormat::Vst3,
          .location = VELMORA_TEST_SYNTH_VST3,
          .clap_id = std::nullopt,
          .max_block = kBlock}},
        {"CLAP",
         {.format = PluginFormat::Clap,
          .location = VELMORA_TEST_SYNTH_CLAP,
          .clap_id = "org.velmora.tests.synth",
          .max_block = kBlock}},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        PluginLoad loaded = load_plugin(format.request);
        ASSERT_TRUE(loaded.instance.ok()) << loaded.instance.error();
        const SharedPluginInstance synth(std::move(*loaded.instance));
        const std::uint32_t level = param_id(synth, "Level");
        const std::uint32_t gain = param_id(synth, "Gain dB");

        // Several times more changes than the largest queue holds, the two
        // parameters interleaved, ending at Level 0.25 and Gain -6 dB.
        const int changes_each = 3 * static_cast<int>(ParamChangeQueue::kDefaultCapacity);
        for (int i = 0; i < changes_each; ++i) {
            set_shared_plugin_param(synth, level, (i % 10) / 10.0);
            set_shared_plugin_param(synth, gain, (i % 7) / 7.0);
        }
        set_shared_plugin_param(synth, level, 0.25);
        set_shared_plugin_param(synth, gain, 0.5);  // -24..+12 dB

        const std::vector<MidiEvent> note = {midi_note_on_at(0, 69, 127, 0)};
        std::vector<float> output(kBlock * 2);
        for (std::size_t block = 0; block < 3; ++block) {
            ASSERT_EQ(process_shared_instrument(synth, output, 2, block == 0 ? note : std::vector<MidiEvent>{}),
                      ProcessStatus::Ok);
            for (std::size_t frame = 0; frame < kBlock; frame += 17) {
                EXPECT_NEAR(output[frame * 2], a4_sample(0.25, -6.0, block * kBlock + frame), 1e-6)
                    << "block " << block << " frame " << frame;
            }
        }
        unload_shared_plugin(synth);
    }
}

}  // namespace
}  // namespace velmora
