// A test effect shaped like a sidechain compressor, whose output a test can
// compute sample for sample:
//
//   main out[c][i] = float(0.5 * double(in[c][i]) + double(sidechain[i]))   c = 0, 1
//   side out[i]    = 0.75
//   meter          = the largest |in[c][i]| of the block's main input
//
// The sidechain is added, so a host that feeds it anything but silence shows
// in the main output; the side output is constant, so a host that mixes it
// into the main output shows too. The meter is an output parameter: DPF
// reports it to the host at the end of every block whose peak changed.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

namespace {

enum Param : uint32_t { kMeter, kParamCount };

constexpr uint32_t kSidechainInput = 2;
constexpr uint32_t kSideOutput = 2;

}  // namespace

class VelmoraTestSidechain : public Plugin {
public:
    VelmoraTestSidechain() : Plugin(kParamCount, 0, 0) {}

protected:
    const char* getLabel() const override { return "VelmoraTestSidechain"; }
    const char* getDescription() const override { return "Halves its input and adds its sidechain, for host tests."; }
    const char* getMaker() const override { return "Velmora"; }
    const char* getLicense() const override { return "Test use only"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'l', 'S', 'c'); }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
        if (index == (input ? kSidechainInput : kSideOutput)) {
            port.hints = kAudioPortIsSidechain;
            port.name = input ? "Sidechain" : "Side Output";
            port.symbol = input ? "sidechain" : "side_out";
            return;
        }
        Plugin::initAudioPort(input, index, port);
    }

    void initParameter(uint32_t, Parameter& parameter) override {
        parameter.hints = kParameterIsAutomatable | kParameterIsOutput;
        parameter.name = "Meter";
        parameter.symbol = "meter";
        parameter.ranges = ParameterRanges(0.0f, 0.0f, 1.0f);
    }

    float getParameterValue(uint32_t index) const override { return index == kMeter ? meter_ : 0.0f; }
    void setParameterValue(uint32_t, float) override {}

    void run(const float** inputs, float** outputs, uint32_t frames) override {
        float peak = 0.0f;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            const double side = inputs[kSidechainInput][frame];
            for (uint32_t channel = 0; channel < 2; ++channel) {
                const float in = inputs[channel][frame];
                peak = std::max(peak, std::fabs(in));
                outputs[channel][frame] = static_cast<float>(0.5 * static_cast<double>(in) + side);
            }
            outputs[kSideOutput][frame] = 0.75f;
        }
        meter_ = std::min(peak, 1.0f);
    }

private:
    float meter_ = 0.0f;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestSidechain)
};

Plugin* createPlugin() { return new VelmoraTestSidechain(); }

END_NAMESPACE_DISTRHO
