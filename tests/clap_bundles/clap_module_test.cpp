// The test plug-ins' CLAP modules: built where the tests look for them, and
// loadable through the published entry from descriptor to a processed block.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "clap/entry.h"
#include "clap/ext/gui.h"
#include "clap/events.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// What each plug-in's DistrhoPluginInfo.h declares; DPF passes the CLAP id
// through unchanged and names the plug-in with DISTRHO_PLUGIN_NAME.
struct ClapModuleCase {
    // Names the case in test output. GoogleTest requires it to be unique within the suite and made
    // only of letters, digits and underscores, because module_label turns it into part of the test
    // name.
    const char* label;
    const char* path;
    const char* id;
    const char* name;
    // Zero means the plug-in takes no audio, as for the synth. The process test then hands over no
    // input buffer at all.
    uint32_t input_channels;
    uint32_t output_channels;
    // Built with DPF's OpenGL UI: the module must carry its GUI, which DPF
    // leaves out without a word when the UI's definitions are missing.
    bool has_gui = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would show the struct as raw bytes.
void PrintTo(const ClapModuleCase& module, std::ostream* out) { *out << module.label; }
std::string module_label(const ::testing::TestParamInfo<ClapModuleCase>& info) { return info.param.label; }

// unique_ptr skips its deleter for a null pointer, so a failed dlopen never reaches dlclose.
struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// May hold an entry only after its init has returned true, since deinit is the counterpart of a
// successful init.
struct EntryDeinit {
    void operator()(const clap_plugin_entry_t* entry) const { entry->deinit(); }
};
using InitialisedEntry = std::unique_ptr<const clap_plugin_entry_t, EntryDeinit>;

struct PluginDestroyer {
    void operator()(const clap_plugin_t* plugin) const { plugin->destroy(plugin); }
};
using PluginHandle = std::unique_ptr<const clap_plugin_t, PluginDestroyer>;

// The least a host must offer: identity, no extensions, requests ignored.
const void* no_extension(const clap_host_t*, const char*) { return nullptr; }
// Stands in for the restart, process and callback requests alike, as all three share this
// signature.
void ignore_request(const clap_host_t*) {}

// Static, because a plug-in keeps the host pointer it was created with and may call through it
// until it is destroyed.
const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr, "Velmora", "Velmora", "", "0.1",
    no_extension, ignore_request, ignore_request, ignore_request,
};

uint32_t no_events(const clap_input_events_t*) { return 0; }
const clap_event_header_t* no_event(const clap_input_events_t*, uint32_t) { return nullptr; }
// True means the event was accepted. False would tell the plug-in that its event could not be
// queued.
bool discard_event(const clap_output_events_t*, const clap_event_header_t*) { return true; }

const clap_input_events_t kEmptyInput = {nullptr, no_events, no_event};
const clap_output_events_t kDiscardingOutput = {nullptr, discard_event};

class ClapModule : public ::testing::TestWithParam<ClapModuleCase> {
protected:
    // Opens the module and initialises its entry; the factory stays valid
    // until the entry is deinitialised.
    void load() {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of
        // a later call. RTLD_LOCAL keeps one module's symbols from satisfying another's, as the
        // cases can share a process.
        library_.reset(dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL));
        ASSERT_NE(library_, nullptr) << dlerror();
        const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library_.get(), "clap_entry"));
        ASSERT_NE(entry, nullptr) << "no clap_entry in " << GetParam().path;
        // Checked before anything in the entry is called, because the layout of the struct depends
        // on a compatible version.
        ASSERT_TRUE(clap_version_is_compatible(entry->clap_version));
        ASSERT_TRUE(entry->init(GetParam().path));
        // Ownership begins only now. Had init failed, the assertion above would have returned with
        // entry_ still empty, and deinit would not run.
        entry_.reset(entry);
        factory_ = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory_, nullptr);
    }

    // Declared so that the plug-in goes before deinit, and deinit before dlclose.
    LibraryHandle library_;
    InitialisedEntry entry_;
    // Not owned: it points into the module and has no release call of its own.
    const clap_plugin_factory_t* factory_ = nullptr;
};

TEST_P(ClapModule, IsNamedForCLAPWithoutLibPrefix) {
    const fs::path path(GetParam().path);
    // For the gain plug-in this demands exactly VelmoraTestGain.clap, so libVelmoraTestGain.clap
    // would fail.
    EXPECT_EQ(path.filename(), std::string(GetParam().name) + ".clap");
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST_P(ClapModule, DescribesOnePluginWithTheDeclaredIdAndName) {
    // An ASSERT inside load() returns from load() alone. This wrapper ends the test as well, so
    // that factory_ is not used while null.
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_EQ(factory_->get_plugin_count(factory_), 1u);
    const clap_plugin_descriptor_t* descriptor = factory_->get_plugin_descriptor(factory_, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    ASSERT_NE(descriptor->id, nullptr);
    ASSERT_NE(descriptor->name, nullptr);
    EXPECT_STRNE(descriptor->id, "");
    EXPECT_STRNE(descriptor->name, "");
    EXPECT_STREQ(descriptor->id, GetParam().id);
    EXPECT_STREQ(descriptor->name, GetParam().name);
}

TEST_P(ClapModule, ProcessesABlockOfSilence) {
    ASSERT_NO_FATAL_FAILURE(load());
    const ClapModuleCase& module = GetParam();
    // A local of the test body, so it is destroyed before the fixture's entry_ and library_, whose
    // code its destroy call still needs.
    PluginHandle plugin(factory_->create_plugin(factory_, &kHost, module.id));
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin.get()));
    // Blocks may hold from 1 to 512 frames, and the 64 used below lie within that range.
    ASSERT_TRUE(plugin->activate(plugin.get(), 48000.0, 1, 512));
    ASSERT_TRUE(plugin->start_processing(plugin.get()));

    constexpr uint32_t kFrames = 64;
    // Outputs start non-zero, so silence afterwards shows the plug-in wrote them.
    std::vector<std::array<float, kFrames>> input_samples(module.input_channels);
    std::vector<std::array<float, kFrames>> output_samples(module.output_channels);
    for (auto& channel : input_samples) channel.fill(0.0f);
    for (auto& channel : output_samples) channel.fill(1.0f);
    // The pointers are collected only after the sample vectors have their final size. Growing
    // those vectors later would leave these pointers dangling.
    std::vector<float*> input_channels;
    std::vector<float*> output_channels;
    for (auto& channel : input_samples) input_channels.push_back(channel.data());
    for (auto& channel : output_samples) output_channels.push_back(channel.data());

    // Value-initialisation leaves data64 null and the constant mask zero, so the buffer offers
    // 32-bit samples only.
    clap_audio_buffer_t input{};
    input.data32 = input_channels.data();
    input.channel_count = module.input_channels;
    clap_audio_buffer_t output{};
    output.data32 = output_channels.data();
    output.channel_count = module.output_channels;

    clap_process_t process{};
    process.steady_time = 0;
    process.frames_count = kFrames;
    // With zero input channels both the pointer and the count say that there is no port, in place
    // of a port with no channels.
    process.audio_inputs = module.input_channels > 0 ? &input : nullptr;
    process.audio_inputs_count = module.input_channels > 0 ? 1 : 0;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &kEmptyInput;
    process.out_events = &kDiscardingOutput;

    EXPECT_NE(plugin->process(plugin.get(), &process), CLAP_PROCESS_ERROR);
    // Each sample is compared with exact zero. A stereo output left untouched would count 2 * 64 =
    // 128, and a NaN counts too, since it differs from zero.
    int non_silent_samples = 0;
    for (const auto& channel : output_samples)
        for (float sample : channel) non_silent_samples += sample != 0.0f ? 1 : 0;
    EXPECT_EQ(non_silent_samples, 0);

    // Undoes start_processing and activate in reverse order, ahead of the destroy made by the
    // handle. The checks since start_processing are EXPECTs, so a failed one still gets here.
    plugin->stop_processing(plugin.get());
    plugin->deactivate(plugin.get());
}

TEST_P(ClapModule, OffersAnX11GuiExactlyWhenBuiltWithOne) {
    ASSERT_NO_FATAL_FAILURE(load());
    PluginHandle plugin(factory_->create_plugin(factory_, &kHost, GetParam().id));
    ASSERT_NE(plugin, nullptr);
    // A plug-in may be asked for extensions only after init. The GUI query needs no activation, so
    // none is made.
    ASSERT_TRUE(plugin->init(plugin.get()));
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin.get(), CLAP_EXT_GUI));
    // Compares two booleans, so a GUI that is missing fails and so does one that was not declared.
    ASSERT_EQ(gui != nullptr, GetParam().has_gui);
    if (gui) EXPECT_TRUE(gui->is_api_supported(plugin.get(), CLAP_WINDOW_API_X11, false));
}

// The first two rows omit has_gui and take its default of false. The paths are macros that the
// build has to define.
INSTANTIATE_TEST_SUITE_P(
    TestPlugins, ClapModule,
    ::testing::Values(
        ClapModuleCase{"VelmoraTestSynth", VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth", "VelmoraTestSynth", 0, 2},
        ClapModuleCase{"VelmoraTestGain", VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.gain", "VelmoraTestGain", 2, 2},
        ClapModuleCase{"VelmoraTestEditor", VELMORA_TEST_EDITOR_CLAP, "org.velmora.tests.editor", "VelmoraTestEditor",
                       2, 2, true}),
    module_label);

}  // namespace
}  // namespace velmora
