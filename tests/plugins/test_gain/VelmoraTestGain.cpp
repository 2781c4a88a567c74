// A test effect whose output a test can compute sample for sample.
//
// Each output sample is its input sample, on the same channel, scaled in
// double (pow from <cmath>):
//
//   gain   = std::pow(10.0, double(gain_db) / 20.0)
//   out[i] = float(double(in[i]) * gain)
//
//   gain_db  parameter 0 "Gain" (-60..+12 dB, default 0), read once per run()
//
// State: one text key, "name", default "init", saved and restored as is.

#include <cmath>
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

namespace {

enum Param : uint32_t { kGain, kParamCount };

constexpr const char* kNameKey = "name";
constexpr const char* kNameDefault = "init";

}  // namespace

class VelmoraTestGain : public Plugin {
public:
    VelmoraTestGain() : Plugin(kParamCount, 0, 1) {}

protected:
    const char* getLabel() const override { return "VelmoraTestGain"; }
    const char* getDescription() const override { return "Stereo gain in dB, for host tests."; }
    const char* getMaker() const override { return "Velmora"; }
    const char* getLicense() const override { return "Test use only"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'l', 'G', 'n'); }

    void initParameter(uint32_t, Parameter& parameter) override {
        parameter.hints = kParameterIsAutomatable;
        parameter.name = "Gain";
        parameter.symbol = "gain";
        parameter.unit = "dB";
        parameter.ranges = ParameterRanges(0.0f, -60.0f, 12.0f);
    }

    void initState(uint32_t, State& state) override {
        state.key = kNameKey;
        state.defaultValue = kNameDefault;
        state.label = "Name";
    }

    float getParameterValue(uint32_t index) const override { return index == kGain ? gain_db_ : 0.0f; }

    void setParameterValue(uint32_t index, float value) override {
        if (index == kGain) gain_db_ = value;
    }

    String getState(const char* key) const override { return String(key) == kNameKey ? name_ : String(); }

    void setState(const char* key, const char* value) override {
        if (String(key) == kNameKey) name_ = value;
    }

    // Reads each input sample before writing its output: hosts may process in place.
    void run(const float** inputs, float** outputs, uint32_t frames) override {
        const double gain = std::pow(10.0, static_cast<double>(gain_db_) / 20.0);
        for (uint32_t channel = 0; channel < 2; ++channel)
            for (uint32_t frame = 0; frame < frames; ++frame)
                outputs[channel][frame] = static_cast<float>(static_cast<double>(inputs[channel][frame]) * gain);
    }

private:
    float gain_db_ = 0.0f;
    String name_ = String(kNameDefault);

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestGain)
};

Plugin* createPlugin() { return new VelmoraTestGain(); }

END_NAMESPACE_DISTRHO
