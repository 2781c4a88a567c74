// A test instrument whose output a test can compute sample for sample.
//
// Every output sample, identical on both channels, is computed in double
// exactly as follows (pi = std::numbers::pi, sin and pow from <cmath>):
//
//   gain   = std::pow(10.0, double(gain_db) / 20.0)
//   f_k    = 440.0 * std::pow(2.0, (k - 69) / 12.0)
//   step   = 2.0 * pi / sample_rate
//   sum    = 0.0
//   for each held key k, ascending:
//     sum += double(level) * (velocity_k / 127.0) * std::sin(step * f_k * double(n_k))
//   out[i] = float(gain * sum)
//
//   level       parameter 0 "Level" (0..1, default 0.5)
//   gain_db     parameter 1 "Gain dB" (-24..+12, default 0)
//   velocity_k  the MIDI velocity (1..127) of the note-on that started key k
//   n_k         frames since that note-on: 0 on the note-on's own frame
//
// A note-off, or a note-on with velocity 0, silences its key from its own
// frame on (no release). A note-on for a key already held restarts it: n = 0
// and the new velocity. Keys are tracked regardless of MIDI channel.
// Activation (and so a new sample rate) drops every held key.
// Parameter 2 "Program" (integer 0..127) has no audible effect.
// Parameter values are read once per run() call.
//
// State: one text key, "name", default "init", saved and restored as is.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

namespace {

enum Param : uint32_t { kLevel, kGainDb, kProgram, kParamCount };

constexpr const char* kNameKey = "name";
constexpr const char* kNameDefault = "init";

double key_frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

struct Voice {
    bool held = false;
    uint8_t velocity = 0;
    uint64_t frames_since_on = 0;
};

}  // namespace

class VelmoraTestSynth : public Plugin {
public:
    VelmoraTestSynth() : Plugin(kParamCount, 0, 1) {}

protected:
    const char* getLabel() const override { return "VelmoraTestSynth"; }
    const char* getDescription() const override { return "Sine per held key, for host tests."; }
    const char* getMaker() const override { return "Velmora"; }
    const char* getLicense() const override { return "Test use only"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'l', 'S', 'y'); }

    void initParameter(uint32_t index, Parameter& parameter) override {
        parameter.hints = kParameterIsAutomatable;
        switch (index) {
        case kLevel:
            parameter.name = "Level";
            parameter.symbol = "level";
            parameter.ranges = ParameterRanges(0.5f, 0.0f, 1.0f);
            break;
        case kGainDb:
            parameter.name = "Gain dB";
            parameter.symbol = "gain_db";
            parameter.unit = "dB";
            parameter.ranges = ParameterRanges(0.0f, -24.0f, 12.0f);
            break;
        case kProgram:
            parameter.name = "Program";
            parameter.symbol = "program";
            parameter.hints |= kParameterIsInteger;
            parameter.ranges = ParameterRanges(0.0f, 0.0f, 127.0f);
            break;
        }
    }

    void initState(uint32_t, State& state) override {
        state.key = kNameKey;
        state.defaultValue = kNameDefault;
        state.label = "Name";
    }

    float getParameterValue(uint32_t index) const override {
        switch (index) {
        case kLevel: return level_;
        case kGainDb: return gain_db_;
        case kProgram: return program_;
        }
        return 0.0f;
    }

    void setParameterValue(uint32_t index, float value) override {
        switch (index) {
        case kLevel: level_ = value; break;
        case kGainDb: gain_db_ = value; break;
        case kProgram: program_ = value; break;
        }
    }

    String getState(const char* key) const override { return String(key) == kNameKey ? name_ : String(); }

    void setState(const char* key, const char* value) override {
        if (String(key) == kNameKey) name_ = value;
    }

    void activate() override { voices_ = {}; }

    void run(const float**, float** outputs, uint32_t frames, const MidiEvent* events,
             uint32_t event_count) override {
        const double level = level_;
        const double gain = std::pow(10.0, static_cast<double>(gain_db_) / 20.0);
        const double two_pi_over_rate = 2.0 * std::numbers::pi / getSampleRate();

        uint32_t next_event = 0;
        for (uint32_t frame = 0; frame < frames; ++frame) {
            for (; next_event < event_count && events[next_event].frame <= frame; ++next_event)
                apply(events[next_event]);

            double sum = 0.0;
            for (int key = 0; key < 128; ++key) {
                Voice& voice = voices_[key];
                if (!voice.held) continue;
                const double amplitude = level * (voice.velocity / 127.0);
                const double phase = two_pi_over_rate * key_frequency(key) * static_cast<double>(voice.frames_since_on);
                sum += amplitude * std::sin(phase);
                ++voice.frames_since_on;
            }
            const float sample = static_cast<float>(gain * sum);
            outputs[0][frame] = sample;
            outputs[1][frame] = sample;
        }
        // Events stamped past the block (a host fault) still take effect.
        for (; next_event < event_count; ++next_event) apply(events[next_event]);
    }

private:
    void apply(const MidiEvent& event) {
        if (event.size != 3) return;
        const uint8_t status = event.data[0] & 0xF0;
        const uint8_t key = event.data[1] & 0x7F;
        const uint8_t velocity = event.data[2] & 0x7F;
        if (status == 0x90 && velocity > 0) {
            voices_[key] = Voice{true, velocity, 0};
        } else if (status == 0x80 || status == 0x90) {
            voices_[key].held = false;
        }
    }

    float level_ = 0.5f;
    float gain_db_ = 0.0f;
    float program_ = 0.0f;
    String name_ = String(kNameDefault);
    std::array<Voice, 128> voices_{};

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestSynth)
};

Plugin* createPlugin() { return new VelmoraTestSynth(); }

END_NAMESPACE_DISTRHO
