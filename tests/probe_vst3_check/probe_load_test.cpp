// Loads the VST3 probe plug-in the way a host does and checks that it logs
// each call, in order, and that its failure switches answer as documented.

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/probe_log_reader.h"
#include "support/temp_folder.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace {

using velmora::testing::read_text;
using velmora::testing::ScopedCwd;
using velmora::testing::ScopedEnv;
using velmora::testing::TempFolder;

#ifdef VELMORA_PROBE_VST3
// Checks a VST3 binary from outside, through the C-style function tables a host uses, where each
// call passes the object itself as first argument. A ProbeModule opens the library, enters it and
// gets its factory; create() then turns a category name into an instance. Environment variables
// steer the plug-in while it runs: where it logs, which calls fail, and whether it is an effect or
// an instrument. Tests compare return values first and then the log lines, which ProbeLogTest
// reads back. Instances have to be released while their ProbeModule is still alive, because its
// destructor unloads the code behind them.
const char* const kProbeBundle = VELMORA_PROBE_VST3;
#else
// Null means the build gave no probe path. SetUp skips on it, so ProbeModule does not build a
// std::string from a null pointer.
const char* const kProbeBundle = nullptr;
#endif

using velmora::testing::first_word;
using velmora::testing::split_lines;

// The module, loaded and entered; left and unloaded at the end of the test.
class ProbeModule {
public:
    // A constructor cannot use gtest's ASSERT macros, so a failure is added by hand and the
    // constructor returns early. factory_ then stays null, loaded() answers false, and the test
    // stops at its own ASSERT_TRUE.
    ProbeModule() {
        const std::string library = std::string(kProbeBundle) + "/Contents/x86_64-linux/VelmoraProbe.so";
        // RTLD_NOW resolves the library's function references at once, so an unresolved one fails
        // here and not in the middle of a later call. RTLD_LOCAL keeps its symbols from resolving
        // those of libraries loaded afterwards.
        handle_ = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            ADD_FAILURE() << "dlopen failed: " << ::dlerror();
            return;
        }
        entry_ = reinterpret_cast<bool (*)(void*)>(::dlsym(handle_, "ModuleEntry"));
        exit_ = reinterpret_cast<bool (*)()>(::dlsym(handle_, "ModuleExit"));
        get_factory_ = reinterpret_cast<void* (*)()>(::dlsym(handle_, "GetPluginFactory"));
        if (entry_ == nullptr || exit_ == nullptr || get_factory_ == nullptr) {
            ADD_FAILURE() << "missing entry point";
            return;
        }
        // Entry comes before the request for the factory, the order the first test expects at the
        // top of the log. A false answer is recorded but does not stop the constructor.
        EXPECT_TRUE(entry_(handle_));
        factory_ = static_cast<v3_plugin_factory_cpp**>(get_factory_());
    }
    // Undoes the constructor in reverse: the factory reference goes first, then the module exit,
    // then the library. dlclose has to be last, since both earlier steps run code inside the
    // library. The null checks let this run after a failed dlopen, when every pointer is still
    // null.
    ~ProbeModule() {
        if (factory_ != nullptr) (*factory_)->unref(factory_);
        if (exit_ != nullptr) {
            EXPECT_TRUE(exit_());
        }
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    // A copy would release the same factory reference and close the same handle a second time.
    ProbeModule(const ProbeModule&) = delete;
    ProbeModule& operator=(const ProbeModule&) = delete;

    bool loaded() const { return factory_ != nullptr; }
    v3_plugin_factory_cpp** factory() const { return factory_; }

    // The class id of the first class in `category`.
    bool class_id(const char* category, v3_tuid id) const {
        // The classes are asked for again on each lookup, and each question leaves its own log
        // lines. A class whose info cannot be read is passed over; with no match the result is
        // false and `id` stays as it was.
        const int32_t count = (*factory_)->v1.num_classes(factory_);
        for (int32_t i = 0; i < count; ++i) {
            v3_class_info info{};
            if ((*factory_)->v1.get_class_info(factory_, i, &info) != V3_OK) continue;
            if (std::string(info.category) == category) {
                // The size comes from the type because an array parameter is really a pointer:
                // sizeof(id) would give the pointer's size and copy only part of the id.
                std::memcpy(id, info.class_id, sizeof(v3_tuid));
                return true;
            }
        }
        return false;
    }

    // Null covers both an unknown category and a refused creation. The caller owns the returned
    // reference and has to unref it. `Interface` has to be the type that belongs to `iid`, since
    // the cast from void* checks nothing.
    template <class Interface>
    Interface** create(const char* category, const v3_tuid iid) const {
        v3_tuid id{};
        if (!class_id(category, id)) return nullptr;
        void* instance = nullptr;
        if ((*factory_)->v1.create_instance(factory_, id, iid, &instance) != V3_OK) return nullptr;
        return static_cast<Interface**>(instance);
    }

private:
    void* handle_ = nullptr;
    bool (*entry_)(void*) = nullptr;
    bool (*exit_)() = nullptr;
    void* (*get_factory_)() = nullptr;
    v3_plugin_factory_cpp** factory_ = nullptr;
};

class ProbeTest : public velmora::testing::ProbeLogTest {
protected:
    // A skip raised in SetUp keeps the test body from running at all.
    void SetUp() override {
        if (kProbeBundle == nullptr) GTEST_SKIP() << "the VST3 probe was not built (dpf-source missing)";
    }
};

// The inner block ends the module's life before the log is read; otherwise factory.release and
// ModuleExit would not be in it yet.
TEST_F(ProbeTest, LogsLoadCreateAndShutdownInCallOrderWithTheCallingThread) {
    {
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        auto** component = module.create<v3_component_cpp>("Audio Module Class", v3_component_iid);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ((*component)->base.initialize(component, nullptr), V3_OK);
        EXPECT_EQ((*component)->base.terminate(component), V3_OK);
        // unref returns the number of references left. Zero shows that initialize and terminate
        // kept none of their own.
        EXPECT_EQ((*component)->unref(component), 0u);
    }

    const std::vector<std::string> lines = log_lines();
    std::vector<std::string> calls;
    for (const std::string& line : lines) calls.push_back(first_word(line));
    // The single create() call accounts for three of these: the count, one class info and the
    // creation. One getClassInfo is enough because the lookup stops at its first match, so the
    // component has to be the first class the factory lists.
    const std::vector<std::string> expected = {
        "ModuleEntry",          "GetPluginFactory",      "factory.countClasses",
        "factory.getClassInfo", "factory.createInstance", "component.initialize",
        "component.terminate",  "component.release",     "factory.release",
        "ModuleExit",
    };
    EXPECT_EQ(calls, expected);
    // gettid gives the kernel's thread id. The whole test runs on one thread, so each line has to
    // end with the same number.
    const std::string thread = " thread=" + std::to_string(::gettid());
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.ends_with(thread)) << line;
    }
    // Positions 4 and 5 are createInstance and initialize in the list above. at() throws on a log
    // that is too short, where [] would be undefined.
    EXPECT_NE(lines.at(4).find("class=component iid=IComponent result=0"), std::string::npos) << lines.at(4);
    EXPECT_NE(lines.at(5).find("context=null"), std::string::npos) << lines.at(5);
}

TEST_F(ProbeTest, WritesNoFileWhenTheLogVariableIsUnset) {
    // The working folder is a fresh one, so a file written under a relative name would show up in
    // it. Scope order matters: in_folder is declared after cwd and is therefore destroyed before
    // it.
    TempFolder cwd;
    ScopedCwd in_folder(cwd.path());
    ScopedEnv no_log("VELMORA_PROBE_LOG", std::nullopt);
    {
        // The block makes the module exit before the folders are checked, so a file written during
        // shutdown would be found too.
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        auto** component = module.create<v3_component_cpp>("Audio Module Class", v3_component_iid);
        ASSERT_NE(component, nullptr);
        (*component)->base.initialize(component, nullptr);
        (*component)->unref(component);
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

// Calls on one instance of each object, returning what the probe answered.
struct ProbeCalls {
    // Component and processor are one object seen through two interfaces, while the controller is
    // an object of its own. The pointers are borrowed: the struct releases nothing.
    v3_component_cpp** component;
    v3_audio_processor_cpp** processor;
    v3_edit_controller_cpp** controller;
};

struct FailureCase {
    const char* word;
    std::function<int32_t(const ProbeCalls&)> call;
    // Holds either a result code or a count, depending on the call. For "setup" the pair is V3_OK
    // and V3_FALSE; for "no_params" it is 2 parameters and then 0.
    int32_t normal;
    int32_t failed;
};

// All cases share instances created before any switch is set, so the test passes only if the probe
// looks at VELMORA_PROBE_FAIL during the call and not once at load. Each case asks twice. For
// "process", the list "setup" has to leave V3_OK, and then "unknown, process" has to give
// V3_FALSE.
TEST_F(ProbeTest, EachFailureSwitchChangesOnlyItsAnswer) {
    const std::vector<FailureCase> cases = {
        {"activate", [](const ProbeCalls& p) { return (*p.component)->comp.set_active(p.component, 1); }, V3_OK,
         V3_FALSE},
        {"setup",
         [](const ProbeCalls& p) {
             v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 256, 48000.0};
             return (*p.processor)->proc.setup_processing(p.processor, &setup);
         },
         V3_OK, V3_FALSE},
        {"processing", [](const ProbeCalls& p) { return (*p.processor)->proc.set_processing(p.processor, 1); },
         V3_OK, V3_FALSE},
        {"process",
         [](const ProbeCalls& p) {
             // No frames and no buses: an empty block still has to be answered with V3_OK when the
             // switch is off.
             v3_process_data data{};
             return (*p.processor)->proc.process(p.processor, &data);
         },
         V3_OK, V3_FALSE},
        {"no_output",
         [](const ProbeCalls& p) { return (*p.component)->comp.get_bus_count(p.component, V3_AUDIO, V3_OUTPUT); },
         1, 0},
        {"no_params",
         [](const ProbeCalls& p) { return (*p.controller)->ctrl.get_parameter_count(p.controller); }, 2, 0},
    };

    ProbeModule module;
    ASSERT_TRUE(module.loaded());
    auto** component = module.create<v3_component_cpp>("Audio Module Class", v3_component_iid);
    auto** controller = module.create<v3_edit_controller_cpp>("Component Controller Class", v3_edit_controller_iid);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(controller, nullptr);
    v3_audio_processor_cpp** processor = nullptr;
    // A successful query_interface adds a reference, so the processor needs its own unref besides
    // the component's.
    ASSERT_EQ((*component)->query_interface(component, v3_audio_processor_iid, reinterpret_cast<void**>(&processor)),
              V3_OK);
    const ProbeCalls calls{component, processor, controller};

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.word);
        {
            // Another word in the list must not trigger this switch.
            ScopedEnv other("VELMORA_PROBE_FAIL", std::string(c.word) == "setup" ? "activate" : "setup");
            EXPECT_EQ(c.call(calls), c.normal);
        }
        // The list also shows how it is read: an unknown word is ignored, and so is the space
        // after the comma.
        ScopedEnv fail("VELMORA_PROBE_FAIL", std::string("unknown, ") + c.word);
        EXPECT_EQ(c.call(calls), c.failed);
    }
    // Turning off never fails: a host must be able to undo what it did.
    ScopedEnv all("VELMORA_PROBE_FAIL", "activate,processing");
    EXPECT_EQ((*component)->comp.set_active(component, 0), V3_OK);
    EXPECT_EQ((*processor)->proc.set_processing(processor, 0), V3_OK);

    (*processor)->unref(processor);
    (*component)->unref(component);
    (*controller)->unref(controller);
    // The loop has already logged two setActive calls with state=1, so the last such line has to
    // be the one that turned the component off.
    EXPECT_NE(last_line("component.setActive").find("state=0 result=0"), std::string::npos);
}

TEST_F(ProbeTest, ControllerListsTwoParametersWithTheSecondHiddenAndMapsControllerSeven) {
    ProbeModule module;
    ASSERT_TRUE(module.loaded());
    auto** component = module.create<v3_component_cpp>("Audio Module Class", v3_component_iid);
    auto** controller = module.create<v3_edit_controller_cpp>("Component Controller Class", v3_edit_controller_iid);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(controller, nullptr);

    v3_tuid expected_controller{};
    // The id the factory lists for the controller has to equal the one the component names, as a
    // host uses the latter to create the matching controller.
    ASSERT_TRUE(module.class_id("Component Controller Class", expected_controller));
    v3_tuid controller_id{};
    ASSERT_EQ((*component)->comp.get_controller_class_id(component, controller_id), V3_OK);
    EXPECT_TRUE(v3_tuid_match(controller_id, expected_controller));
    // Two objects: the component is not its own controller.
    void* not_there = nullptr;
    EXPECT_EQ((*component)->query_interface(component, v3_edit_controller_iid, &not_there), V3_NO_INTERFACE);
    EXPECT_EQ(not_there, nullptr);

    ASSERT_EQ((*controller)->ctrl.get_parameter_count(controller), 2);
    v3_param_info volume{};
    v3_param_info hidden{};
    // Indexes count from 0 while the parameter ids count from 1: index 0 has id 1 and index 1 has
    // id 2.
    ASSERT_EQ((*controller)->ctrl.get_parameter_info(controller, 0, &volume), V3_OK);
    ASSERT_EQ((*controller)->ctrl.get_parameter_info(controller, 1, &hidden), V3_OK);
    EXPECT_EQ(volume.param_id, 1u);
    EXPECT_EQ(volume.title[0], 'V');
    EXPECT_EQ(volume.flags & V3_PARAM_IS_HIDDEN, 0);
    EXPECT_EQ(hidden.param_id, 2u);
    EXPECT_NE(hidden.flags & V3_PARAM_IS_HIDDEN, 0);
    v3_param_info past_end{};
    // Index 2 is the first past the end. Any answer other than V3_OK will do.
    EXPECT_NE((*controller)->ctrl.get_parameter_info(controller, 2, &past_end), V3_OK);

    v3_midi_mapping_cpp** mapping = nullptr;
    ASSERT_EQ((*controller)->query_interface(controller, v3_midi_mapping_iid, reinterpret_cast<void**>(&mapping)),
              V3_OK);
    v3_param_id mapped = 0;
    // Bus 0, channel 0, controller 7 maps to parameter id 1, the volume. The next two queries
    // change one value each, first the channel and then the controller number, and both have to
    // find nothing.
    EXPECT_EQ((*mapping)->map.get_midi_controller_assignment(mapping, 0, 0, 7, &mapped), V3_OK);
    EXPECT_EQ(mapped, 1u);
    EXPECT_EQ((*mapping)->map.get_midi_controller_assignment(mapping, 0, 1, 7, &mapped), V3_FALSE);
    EXPECT_EQ((*mapping)->map.get_midi_controller_assignment(mapping, 0, 0, 1, &mapped), V3_FALSE);
    (*controller)->base.terminate(controller);
    // Two queries without a mapping came after this one, yet the last line is still the one for
    // controller 7. Unmapped queries therefore write no line of their own; they are counted, and
    // terminate reports the total of 2.
    EXPECT_NE(last_line("controller.getMidiControllerAssignment").find("channel=0 cc=7 id=1 result=0"),
              std::string::npos);
    EXPECT_NE(last_line("controller.terminate").find("unmapped_midi_queries=2"), std::string::npos);

    (*mapping)->unref(mapping);
    (*controller)->unref(controller);
    (*component)->unref(component);
    EXPECT_NE(last_line("controller.release"), "");
}

struct KindCase {
    const char* kind;
    // Used twice: as the bus count the component has to report and as the number of input buses
    // handed to process.
    int32_t audio_inputs;
    float expected_gain;  // output / input
};

TEST_F(ProbeTest, ProcessRendersByKindAndLogsTheBlockItGot) {
    // The kind is set before the module loads, and each round loads it anew. Counters start afresh
    // as well, which is why both rounds expect calls=1.
    for (const KindCase& c : {KindCase{"effect", 1, 1.0f}, KindCase{"instrument", 0, 0.0f}}) {
        SCOPED_TRACE(c.kind);
        ScopedEnv kind("VELMORA_PROBE_KIND", std::string(c.kind));
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        auto** component = module.create<v3_component_cpp>("Audio Module Class", v3_component_iid);
        ASSERT_NE(component, nullptr);
        ASSERT_EQ((*component)->comp.get_bus_count(component, V3_AUDIO, V3_INPUT), c.audio_inputs);
        v3_audio_processor_cpp** processor = nullptr;
        ASSERT_EQ(
            (*component)->query_interface(component, v3_audio_processor_iid, reinterpret_cast<void**>(&processor)),
            V3_OK);

        float left_in[4] = {0.5f, -0.25f, 1.0f, 0.0f};
        float right_in[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        // 9 is a right answer in neither case, so a sample the probe left untouched fails. An
        // instrument has to write its silence as zeros.
        float left_out[4] = {9, 9, 9, 9};
        float right_out[4] = {9, 9, 9, 9};
        float* inputs[2] = {left_in, right_in};
        float* outputs[2] = {left_out, right_out};
        v3_audio_bus_buffers in_bus{};
        in_bus.num_channels = 2;
        in_bus.channel_buffers_32 = inputs;
        v3_audio_bus_buffers out_bus{};
        out_bus.num_channels = 2;
        out_bus.channel_buffers_32 = outputs;
        v3_process_context context{};
        // These flags say which context fields hold values. Playing is 0x2, project time 0x200 and
        // tempo 0x400, which add up to the state=0x602 expected in the log.
        context.state = V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID;
        context.bpm = 120.0;
        context.project_time_in_samples = 480;
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = 4;
        data.num_input_buses = c.audio_inputs;
        // An instrument gets a null pointer together with a bus count of 0, so it has no input to
        // read.
        data.inputs = c.audio_inputs > 0 ? &in_bus : nullptr;
        data.num_output_buses = 1;
        data.outputs = &out_bus;
        data.ctx = &context;

        ASSERT_EQ((*processor)->proc.process(processor, &data), V3_OK);
        for (int i = 0; i < 4; ++i) {
            // With gain 1 the second left sample stays -0.25. With gain 0 the product is -0.0,
            // which EXPECT_FLOAT_EQ accepts as equal to 0.
            EXPECT_FLOAT_EQ(left_out[i], left_in[i] * c.expected_gain) << i;
            EXPECT_FLOAT_EQ(right_out[i], right_in[i] * c.expected_gain) << i;
        }
        const std::string line = last_line("component.process");
        // events=0 and changes=none follow from the zeroed v3_process_data, in which no event list
        // or parameter changes were set.
        EXPECT_NE(line.find("samples=4 inputs=" + std::to_string(c.audio_inputs) + " outputs=1 events=0"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find("changes=none tempo=120 project_time=480 state=0x602 calls=1 result=0"),
                  std::string::npos)
            << line;

        (*processor)->unref(processor);
        (*component)->unref(component);
    }
}

}  // namespace
