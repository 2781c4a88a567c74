// A test instrument that sounds only where the host tells it the bar
// position, as a metronome does. Every output sample of a block is
//
//   float(beat) / 8      when the host's time position has a valid bar and beat
//   0                    otherwise
//
// where beat is the beat within the bar at the block's first frame (1 for the
// first beat of a bar), as DPF computes it from the host's transport.

#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

class VelmoraTestMetronome : public Plugin {
public:
    VelmoraTestMetronome() : Plugin(0, 0, 0) {}

protected:
    const char* getLabel() const override { return "VelmoraTestMetronome"; }
    const char* getDescription() const override { return "Sounds its beat in the bar, for host tests."; }
    const char* getMaker() const override { return "Velmora"; }
    const char* getLicense() const override { return "Test use only"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'l', 'M', 't'); }

    void run(const float**, float** outputs, uint32_t frames, const MidiEvent*, uint32_t) override {
        const TimePosition& position = getTimePosition();
        const float value = position.bbt.valid ? static_cast<float>(position.bbt.beat) / 8.0f : 0.0f;
        for (uint32_t channel = 0; channel < 2; ++channel)
            for (uint32_t frame = 0; frame < frames; ++frame) outputs[channel][frame] = value;
    }

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestMetronome)
};

Plugin* createPlugin() { return new VelmoraTestMetronome(); }

END_NAMESPACE_DISTRHO
