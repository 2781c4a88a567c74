// The test editor's audio side: it passes its input through unchanged.

#include <cstring>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

class VelmoraTestEditor final : public Plugin {
public:
    // No parameters, programs or states, so the base class expects no overrides for them.
    VelmoraTestEditor() : Plugin(0, 0, 0) {}

protected:
    const char* getLabel() const override { return "VelmoraTestEditor"; }
    const char* getDescription() const override { return "Pass-through effect with an OpenGL editor, for host tests"; }
    const char* getMaker() const override { return "Velmora"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('V', 'l', 'E', 'd'); }

    void run(const float** inputs, float** outputs, uint32_t frames) override {
        for (int channel = 0; channel < DISTRHO_PLUGIN_NUM_OUTPUTS; ++channel) {
            // A host may process in place with equal pointers; the samples are then already there,
            // and memcpy must not be given overlapping ranges. Indexing the inputs by output
            // channel relies on both counts being 2.
            if (outputs[channel] != inputs[channel]) std::memcpy(outputs[channel], inputs[channel], frames * sizeof(float));
        }
    }

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestEditor)
};

// DPF calls this for each instance and deletes the result itself.
Plugin* createPlugin() { return new VelmoraTestEditor(); }

END_NAMESPACE_DISTRHO
