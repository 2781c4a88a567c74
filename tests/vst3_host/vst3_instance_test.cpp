// The VST3 host against real plug-ins: the DPF-built test synth and gain,
// whose output follows known formulas, and the probe, which logs every call
// the host makes.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "app/plugins/vst3/vst3_instance.h"
#include "support/mix_fixture.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::position_of;
using testing::probe_calls;
using testing::ScopedEnv;
using testing::TempFolder;

// Loads real VST3 binaries through Vst3Instance and checks them in two ways. The synth and gain
// tests compare rendered samples with values computed here, covering note timing, parameter edits,
// saved state and a run inside the mix engine. The probe tests choose a behaviour through
// VELMORA_PROBE_FAIL, let the host work, then read the file named by VELMORA_PROBE_LOG to see
// which calls arrived and in what order. Both variables are set before the load they are meant to
// affect. In the log searches, an index equal to the number of lines means that the call was not
// found.
constexpr double kRate = 48000.0;
constexpr std::uint32_t kLevel = 2080;  // after DPF's hidden MIDI controller parameters
constexpr std::uint32_t kGainDb = 2081;

// A failed load is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller gets null and has to stop on it before using the instance. The trailing 2 and
// 0 come back from channel_counts() in the other order, as {0, 2}.
std::unique_ptr<Vst3Instance> load_synth() {
    auto instance = Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, kRate, 512, 2, 0);
    EXPECT_TRUE(instance.ok()) << instance.error();
    return instance.ok() ? std::move(*instance) : nullptr;
}

std::unique_ptr<Vst3Instance> load_gain() {
    auto instance = Vst3Instance::load(VELMORA_TEST_GAIN_VST3, kRate, 512, 2, 2);
    EXPECT_TRUE(instance.ok()) << instance.error();
    return instance.ok() ? std::move(*instance) : nullptr;
}

// The synth's note: level x velocity/127 x sine at the key's frequency, from
// the note-on's frame.
float synth_sample(double level, int velocity, int key, long frames_since_on) {
    // Twelve keys double the frequency: key 69 gives 440 Hz and key 81 gives 880 Hz.
    const double frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    return static_cast<float>(level * (velocity / 127.0) * std::sin(2.0 * std::numbers::pi / kRate * frequency * frames_since_on));
}

TEST(Vst3Instance, SynthListsItsVisibleParameters) {
    auto synth = load_synth();
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->channel_counts(), (std::pair<std::size_t, std::size_t>{0, 2}));
    const auto parameters = synth->list_params();
    ASSERT_EQ(parameters.size(), 3u);  // 2080 hidden controller parameters are not listed
    EXPECT_EQ(parameters[0].name, "Level");
    EXPECT_EQ(parameters[0].id, kLevel);
    EXPECT_DOUBLE_EQ(parameters[0].default_value, 0.5);
    EXPECT_EQ(parameters[1].name, "Gain dB");
    EXPECT_EQ(parameters[2].name, "Program");
}

TEST(Vst3Instance, NotesSoundFromTheirExactSampleOffset) {
    auto synth = load_synth();
    ASSERT_TRUE(synth);
    // Filled with ones, so the silent frames before the note pass only if the host or the plug-in
    // really writes zeros there.
    std::vector<float> block(64 * 2, 1.0f);
    const MidiEvent note = midi_note_on_at(0, 69, 127, 10);
    ASSERT_EQ(synth->process_instrument(block, 2, {&note, 1}, {}), ProcessStatus::Ok);
    for (long frame = 0; frame < 64; ++frame) {
        // The sine starts at zero, so frame 10 is silent as well and the first audible frame is
        // 11, at about 0.5 x 0.0576 = 0.0288. A note one frame early or late misses the 1e-6
        // tolerance.
        const float expected = frame < 10 ? 0.0f : synth_sample(0.5, 127, 69, frame - 10);
        ASSERT_NEAR(block[frame * 2], expected, 1e-6f) << frame;
        // Samples are interleaved, left then right, and the synth plays the same signal on both
        // sides.
        ASSERT_EQ(block[frame * 2], block[frame * 2 + 1]);
    }
}

TEST(Vst3Instance, ParameterEditsReachTheProcessorClampedAndChecked) {
    auto synth = load_synth();
    ASSERT_TRUE(synth);
    synth->set_param(kLevel, 1.5);   // clamped to 1
    synth->set_param(999999, 0.3);   // no such parameter: ignored
    std::vector<float> block(32 * 2);
    const MidiEvent note = midi_note_on_at(0, 69, 127, 0);
    ASSERT_EQ(synth->process_instrument(block, 2, {&note, 1}, {}), ProcessStatus::Ok);
    // Of the two edits above only the known parameter is counted; the unknown id never enters the
    // block.
    EXPECT_EQ(synth->block_param_change_count(), 1u);
    // Frame 5 at full level is about sin(0.288) = 0.284. With the default level of 0.5 it would be
    // half of that.
    EXPECT_NEAR(block[5 * 2], synth_sample(1.0, 127, 69, 5), 1e-6f);
    // The edit is also queued for the caller with the clamped value, and taking it empties the
    // queue.
    const auto edit = synth->take_gui_edit();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->id, kLevel);
    EXPECT_DOUBLE_EQ(edit->value, 1.0);
    EXPECT_FALSE(synth->take_gui_edit());
    // An edit belongs to one block only: with nothing new set, the next block carries no changes.
    ASSERT_EQ(synth->process_instrument(block, 2, {}, {}), ProcessStatus::Ok);
    EXPECT_EQ(synth->block_param_change_count(), 0u);
}

TEST(Vst3Instance, StateRoundTripsIntoAFreshInstance) {
    auto synth = load_synth();
    ASSERT_TRUE(synth);
    synth->set_param(kLevel, 0.8);
    // The value is normalized: -24 + 0.5 x 36 = -6 dB.
    synth->set_param(kGainDb, 0.5);  // -6 dB on a -24..+12 range
    std::vector<float> block(32 * 2);
    // This block carries both edits to the processor, so the state saved next holds them.
    ASSERT_EQ(synth->process_instrument(block, 2, {}, {}), ProcessStatus::Ok);
    const auto [component, controller] = synth->save_state();
    ASSERT_FALSE(component.empty());

    auto fresh = load_synth();
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->load_state(component, controller).ok());
    const MidiEvent note = midi_note_on_at(0, 69, 127, 0);
    ASSERT_EQ(fresh->process_instrument(block, 2, {&note, 1}, {}), ProcessStatus::Ok);
    const double gain = std::pow(10.0, -6.0 / 20.0);
    // Both restored values show in one sample: 0.501 for -6 dB, times 0.8, times sin(0.403) =
    // 0.392, gives about 0.157. If either were lost, the result would be far outside the
    // tolerance.
    EXPECT_NEAR(block[7 * 2], gain * synth_sample(0.8, 127, 69, 7), 1e-5f);
    // Saving again must give the same bytes, so nothing is lost or added by a load and one
    // processed block.
    EXPECT_EQ(fresh->save_state().first, component);
}

TEST(Vst3Instance, GainEffectScalesItsInput) {
    auto gain = load_gain();
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->channel_counts(), (std::pair<std::size_t, std::size_t>{2, 2}));
    const auto parameters = gain->list_params();
    ASSERT_EQ(parameters.size(), 1u);
    // Normalized again, on a wider range: -60 + 0.75 x 72 = -6 dB, a factor of about 0.501.
    gain->set_param(parameters[0].id, 0.75);  // -6 dB on -60..+12
    const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.0f};
    std::vector<float> output(4);
    ASSERT_EQ(gain->process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
    const float factor = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(output[i], input[i] * factor, 1e-6f) << i;
    // Two samples are one stereo frame, while the output asks for two frames. The short input is
    // refused with a status of its own.
    std::vector<float> short_input(2);
    EXPECT_EQ(gain->process_effect(short_input, output, 2, {}, {}), ProcessStatus::InputTooSmall);
}

TEST(Vst3Instance, PlaysInsideTheMixEngine) {
    testing::MixFixture mix;
    auto synth = load_synth();
    auto gain = load_gain();
    ASSERT_TRUE(synth && gain);
    // The edit is made while the test still owns the plug-in; the pointers are moved into the
    // runtime below and are null afterwards.
    gain->set_param(gain->list_params()[0].id, 0.75);
    Track track;
    track.midi_notes = {new_piano_roll_note(0.0f, 1.0f, 69, 127)};
    TrackRuntime& runtime = mix.add_track(track);
    runtime.instrument = SharedPluginInstance(std::move(synth));
    runtime.effects = {SharedPluginInstance(std::move(gain))};
    ASSERT_TRUE(mix.run(256));
    const double factor = std::pow(10.0, -6.0 / 20.0);
    // A period of 440 Hz is about 109 frames, so steps of 37 land on different phases of the wave.
    // The expected value is the synth's sample times the gain's factor, which needs both plug-ins
    // in the chain and the note at frame 0.
    for (long frame = 0; frame < 256; frame += 37) {
        EXPECT_NEAR(mix.output[frame * 2], factor * synth_sample(0.5, 127, 69, frame), 1e-5f) << frame;
    }
}

TEST(Vst3Instance, LoadFailuresNameTheirCause) {
    TempFolder temp;
    auto missing = Vst3Instance::load((temp / "Nothing.vst3").string(), kRate, 512, 2, 0);
    ASSERT_FALSE(missing.ok());
    // The message carries the full path that was asked for, so the expected text is built from the
    // same temporary path.
    EXPECT_EQ(missing.error(), "Plugin error: VST3 binary not found at " + (temp / "Nothing.vst3").string());
    auto scan = scan_vst3_parameters((temp / "Nothing.vst3").string());
    EXPECT_FALSE(scan.ok());
    // Scanning by path alone, with no instance made here, finds the same three visible parameters
    // as list_params().
    auto listed = scan_vst3_parameters(VELMORA_TEST_SYNTH_VST3);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->size(), 3u);
}

// ---- the probe: what the host calls, in which order ----

std::string full_log(const std::filesystem::path& path) {
    // A log that cannot be opened gives an empty string, so a search for expected text then fails
    // in the calling test.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Vst3Probe, SetUpAndShutDownInTheRequiredOrder) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    {
        // The instance lives in an inner scope because the last calls, up to ModuleExit, are
        // logged only as it is destroyed. The log is read after that.
        auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
        ASSERT_TRUE(probe.ok()) << probe.error();
        std::vector<float> input(64, 0.5f), output(64);
        (*probe)->set_param(1, 0.25);
        const MidiEvent cc = midi_control_change(0, 7, 127);
        // The tempo of 140 and the position of 4800 are looked for again in the logged process
        // call below.
        BlockTransport transport{kRate, 140.0, 4800, true};
        ASSERT_EQ((*probe)->process_effect(input, output, 2, {&cc, 1}, transport), ProcessStatus::Ok);
        (*probe)->prepare_unload();
    }
    const auto lines = probe_calls(temp / "probe.log");
    // An I/O mode is set before initialize or not at all.
    const std::size_t io_mode = position_of(lines, "component.setIoMode");
    // When setIoMode is absent its index is lines.size(), which the first half accepts; otherwise
    // it has to come before initialize.
    EXPECT_TRUE(io_mode == lines.size() || io_mode < position_of(lines, "component.initialize"));
    const std::size_t setup = position_of(lines, "component.setupProcessing");
    const std::size_t activate = position_of(lines, "component.setActive");
    const std::size_t processing = position_of(lines, "component.setProcessing");
    ASSERT_LT(setup, lines.size());
    EXPECT_LT(position_of(lines, "ModuleEntry"), position_of(lines, "GetPluginFactory"));
    EXPECT_LT(setup, activate);
    EXPECT_LT(activate, processing);
    const std::size_t process = position_of(lines, "component.process");
    // The same call names appear at start-up and at shutdown, so each search begins where the
    // previous one ended. This finds the setProcessing after the block, not the one that started
    // processing.
    const std::size_t stop = position_of(lines, "component.setProcessing", process);
    const std::size_t deactivate = position_of(lines, "component.setActive", stop);
    const std::size_t disconnect = position_of(lines, "component.disconnect", deactivate);
    const std::size_t controller_terminate = position_of(lines, "controller.terminate", disconnect);
    const std::size_t component_terminate = position_of(lines, "component.terminate", controller_terminate);
    const std::size_t exit = position_of(lines, "ModuleExit", component_terminate);
    EXPECT_LT(process, stop);
    EXPECT_LT(stop, deactivate);
    EXPECT_LT(deactivate, disconnect);
    // Searched from the deactivation on its own, because the two disconnects may come in either
    // order as long as both precede the controller's terminate.
    EXPECT_LT(position_of(lines, "controller.disconnect", deactivate), controller_terminate);
    EXPECT_LT(disconnect, controller_terminate);
    EXPECT_LT(controller_terminate, component_terminate);
    EXPECT_LT(component_terminate, exit);
    // The component's code lives in the module, so its last release has to happen before the
    // module is shut down.
    EXPECT_LT(position_of(lines, "component.release", component_terminate), exit);
    // This closes the chain: every index from process to exit is strictly below the next, so if
    // exit was found, all the others were too.
    EXPECT_LT(exit, lines.size());

    const std::string text = full_log(temp / "probe.log");
    EXPECT_NE(text.find("tempo=140 project_time=4800"), std::string::npos) << text;
    // The edit and the mapped controller 7 both reached the processor, in order.
    EXPECT_NE(text.find("changes=1:0.25@0,1:1@0"), std::string::npos) << text;
}

TEST(Vst3Probe, FailedLoadsReleaseEverything) {
    // Each failure word makes the load stop at a different point, and the message has to name that
    // point.
    const struct {
        const char* failure;
        const char* message;
    } cases[] = {
        {"setup", "Plugin error: VST3 setupProcessing failed"},
        {"processing", "Plugin error: VST3 setProcessing failed"},
        {"no_output", "Plugin error: VST3 has no audio output buses"},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
        ScopedEnv failures("VELMORA_PROBE_FAIL", std::string(c.failure));
        auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
        ASSERT_FALSE(probe.ok()) << c.failure;
        EXPECT_EQ(probe.error(), c.message);
        // The log is read while the failed result is still in scope, so the clean-up must have
        // been done by load itself and not by a later destructor.
        const auto lines = probe_calls(temp / "probe.log");
        const std::size_t terminate = position_of(lines, "component.terminate");
        EXPECT_LT(terminate, lines.size()) << c.failure;
        EXPECT_LT(position_of(lines, "controller.terminate"), lines.size()) << c.failure;
        EXPECT_LT(terminate, position_of(lines, "ModuleExit")) << c.failure;
    }
}

// The probe writes its state and then reports the save as failed: what it
// wrote is no state. A failed component saves nothing; a failed controller
// loses only its own blob.
TEST(Vst3Probe, AFailedSaveGivesNoStateForWhatFailed) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    // Loaded with no failure chosen, to get good blobs to compare with. The same instance then
    // serves every case, as the probe goes by the variable's value at the time of the save.
    auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
    ASSERT_TRUE(probe.ok()) << probe.error();
    const auto [component, controller] = (*probe)->save_state();
    ASSERT_FALSE(component.empty());
    ASSERT_FALSE(controller.empty());

    const struct {
        const char* failure;
        // The first case expects both blobs to be empty although only the component fails: a
        // controller state is not kept without its component's.
        bool component_kept;
        bool controller_kept;
    } cases[] = {
        {"get_state", false, false},
        {"controller_get_state", true, false},
        {"get_state,controller_get_state", false, false},
    };
    for (const auto& c : cases) {
        ScopedEnv failing("VELMORA_PROBE_FAIL", std::string(c.failure));
        const auto [saved_component, saved_controller] = (*probe)->save_state();
        EXPECT_EQ(saved_component, c.component_kept ? component : StateBlob{}) << c.failure;
        EXPECT_EQ(saved_controller, c.controller_kept ? controller : StateBlob{}) << c.failure;
    }
    // The failing saves did write their bytes before they failed.
    const auto wrote_and_failed = [&](const std::string& call, std::size_t bytes) {
        // The sizes come from the good saves, which logged the same byte counts. Only result=1
        // tells the failed calls apart.
        const std::string details = "bytes=" + std::to_string(bytes) + " result=1";
        for (const std::string& line : testing::split_lines(full_log(temp / "probe.log"))) {
            // The space after the call name stops it from matching a longer name that begins the
            // same way, and rfind from position 0 tests only the start of the line.
            if (line.rfind(call + " ", 0) == 0 && line.find(details) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(wrote_and_failed("component.getState", component.size()));
    EXPECT_TRUE(wrote_and_failed("controller.getState", controller.size()));
}

TEST(Vst3Probe, ControllerWithoutParametersIsStillTerminated) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::string("no_params"));
    auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
    ASSERT_TRUE(probe.ok()) << probe.error();
    EXPECT_TRUE((*probe)->list_params().empty());
    const auto lines = probe_calls(temp / "probe.log");
    // The instance is still alive here, so the controller was terminated during the load and not
    // at shutdown. If the call were missing, its index would be lines.size() and the comparison
    // would fail.
    EXPECT_LT(position_of(lines, "controller.terminate"), position_of(lines, "component.setupProcessing"));
}

// A sidechain bus stays inactive: the arrangement names both input buses
// (the sidechain with its own layout), the sidechain is switched off, and
// blocks carry the main bus alone. A second main input bus is refused.
TEST(Vst3Probe, AuxiliaryInputBusesStayInactive) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    {
        // Limited to this scope so that the second load below can ask for a different bus layout.
        ScopedEnv failures("VELMORA_PROBE_FAIL", std::string("sidechain"));
        auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
        ASSERT_TRUE(probe.ok()) << probe.error();
        EXPECT_EQ((*probe)->channel_counts(), (std::pair<std::size_t, std::size_t>{2, 2}));
        std::vector<float> input(64, 0.5f), output(64);
        ASSERT_EQ((*probe)->process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
        // Exact equality holds because multiplying by 1 does not change a float. Index 10 is the
        // left sample of frame 5.
        EXPECT_EQ(output[10], input[10]);  // the probe's volume starts at 1
    }
    const std::string text = full_log(temp / "probe.log");
    // In the arrangement call 0x3 is left and right, for the main input and the output; the second
    // input value belongs to the sidechain.
    EXPECT_NE(text.find("inputs=0x3,0x80000 outputs=0x3 result=0"), std::string::npos) << text;
    EXPECT_NE(text.find("media=audio direction=input index=1 state=0"), std::string::npos) << text;
    // Being switched off at some point is not enough: the sidechain must not have been switched on
    // at any time either.
    EXPECT_EQ(text.find("media=audio direction=input index=1 state=1"), std::string::npos) << text;
    // 64 interleaved values in two channels are 32 samples. The block has one input bus even
    // though the arrangement named two.
    EXPECT_NE(text.find("samples=32 inputs=1 outputs=1"), std::string::npos) << text;

    ScopedEnv failures("VELMORA_PROBE_FAIL", std::string("two_main_inputs"));
    auto refused = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Plugin error: VST3 multiple input buses not supported");
}

// An empty blob restores nothing: the plug-in is not handed an empty
// stream, live or before a render, while a real state still arrives.
TEST(Vst3Probe, EmptyStatesAreNotHandedToThePlugin) {
    TempFolder temp;
    ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
    ScopedEnv failures("VELMORA_PROBE_FAIL", std::nullopt);
    auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, kRate, 256, 2, 2);
    ASSERT_TRUE(probe.ok()) << probe.error();
    const auto [component, controller] = (*probe)->save_state();
    ASSERT_FALSE(component.empty());
    // Marks the end of the calls made by loading and saving, so the searches below see only what
    // the restores add.
    const std::size_t loaded = probe_calls(temp / "probe.log").size();

    // Empty blobs and absent ones both count as success, through load_state as well as
    // restore_state.
    ASSERT_TRUE((*probe)->load_state(StateBlob{}, StateBlob{}).ok());
    ASSERT_TRUE((*probe)->restore_state(StateBlob{}, StateBlob{}).ok());
    ASSERT_TRUE((*probe)->load_state(std::nullopt, std::nullopt).ok());
    auto calls = probe_calls(temp / "probe.log");
    for (const char* call : {"component.setState", "controller.setState", "controller.setComponentState"}) {
        // An index equal to the size means that the call does not appear after the mark.
        EXPECT_EQ(position_of(calls, call, loaded), calls.size()) << call;
    }

    // The counterpart with real blobs: the same search now has to find the calls, which shows that
    // the empty results above were not caused by a wrong name or a silent log.
    ASSERT_TRUE((*probe)->restore_state(component, controller).ok());
    calls = probe_calls(temp / "probe.log");
    EXPECT_LT(position_of(calls, "component.setState", loaded), calls.size());
    EXPECT_LT(position_of(calls, "controller.setState", loaded), calls.size());
}

}  // namespace
}  // namespace velmora
