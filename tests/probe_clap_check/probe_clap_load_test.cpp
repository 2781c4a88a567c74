// Loads the CLAP probe plug-in by hand, the way a host does, and checks that
// it logs each call in order, renders its documented formula and answers its
// failure switches.

#include <dlfcn.h>
#include <unistd.h>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace {

using velmora::testing::read_text;
using velmora::testing::ScopedCwd;
using velmora::testing::ScopedEnv;
using velmora::testing::TempFolder;

#ifdef VELMORA_PROBE_CLAP
const char* const kProbeModule = VELMORA_PROBE_CLAP;
#else
// A null path makes SetUp skip each test. It must not reach dlopen, which treats a null path as a
// request for the running program itself and returns a valid handle.
const char* const kProbeModule = nullptr;
#endif

constexpr char kProbeId[] = "org.velmora.tests.probe";
// Parameter ids, not indexes: the plug-in lists 10 at index 0 and 20 at index 1. get_info takes
// the index, while get_value and the events take the id.
constexpr clap_id kVolume = 10;
constexpr clap_id kHidden = 20;

using velmora::testing::first_word;
using velmora::testing::split_lines;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The host's "clap.log" table, in its published layout (not in the headers).
struct HostLog {
    // The plug-in receives this table as an untyped pointer, so the calling convention and the
    // position of the member must match what it expects; the compiler cannot check either.
    void(CLAP_ABI* log)(const clap_host_t* host, int32_t severity, const char* message);
};

// A minimal host that records what the plug-in asks of it.
struct TestHost {
    clap_host_t host{};
    // Read on each get_extension call, so a test must clear it before the plug-in asks for the
    // log.
    bool offer_log = true;
    // Each message is copied into a string, so the plug-in's pointer only has to be valid during
    // the log call.
    std::vector<std::string> messages;
    // Requests are only counted. The host never calls on_main_thread by itself, so a test that
    // wants the callback has to make that call.
    int callback_requests = 0;

    TestHost() {
        host.clap_version = CLAP_VERSION_INIT;
        // The callbacks are lambdas without captures, because they must convert to plain C
        // function pointers. They find their TestHost through this pointer.
        host.host_data = this;
        host.name = "probe check";
        host.vendor = "Velmora";
        host.url = "";
        host.version = "1";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            // Static, because the plug-in may keep the returned address after get_extension has
            // returned.
            static constexpr HostLog kLog = {[](const clap_host_t* h, int32_t, const char* message) {
                static_cast<TestHost*>(h->host_data)->messages.emplace_back(message);
            }};
            return static_cast<TestHost*>(h->host_data)->offer_log && std::strcmp(id, "clap.log") == 0 ? &kLog
                                                                                                      : nullptr;
        };
        // Empty functions rather than null pointers, so the plug-in can call them without a check.
        host.request_restart = [](const clap_host_t*) {};
        host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t* h) { ++static_cast<TestHost*>(h->host_data)->callback_requests; };
    }
    // A copy would carry a host_data that still points at the original, so its callbacks would
    // record into the wrong object.
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;
};

// The module, loaded and initialised; deinitialised and unloaded at the end.
class ProbeModule {
public:
    // A constructor cannot use the ASSERT macros, since they return a value-less result from the
    // function. A failure is recorded and the constructor returns early with factory_ still null,
    // which is why each test asserts loaded() before it goes on.
    ProbeModule() {
        // RTLD_NOW resolves the symbols at once, so a missing one fails here with a message and
        // not in the middle of a later call. RTLD_LOCAL keeps the module's symbols from serving
        // other libraries loaded afterwards.
        handle_ = ::dlopen(kProbeModule, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            ADD_FAILURE() << "dlopen failed: " << ::dlerror();
            return;
        }
        // clap_entry is a variable, not a function, so dlsym already yields the address of the
        // entry structure.
        entry_ = static_cast<const clap_plugin_entry_t*>(::dlsym(handle_, "clap_entry"));
        if (entry_ == nullptr) {
            ADD_FAILURE() << "no clap_entry";
            return;
        }
        EXPECT_TRUE(entry_->init(kProbeModule));
        factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    }
    ~ProbeModule() {
        // deinit comes first because entry_ points into the loaded module and is gone after
        // dlclose. For the same reason instances must be destroyed before this object leaves its
        // scope.
        if (entry_ != nullptr) entry_->deinit();
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    ProbeModule(const ProbeModule&) = delete;
    ProbeModule& operator=(const ProbeModule&) = delete;

    bool loaded() const { return factory_ != nullptr; }
    const clap_plugin_entry_t* entry() const { return entry_; }
    const clap_plugin_factory_t* factory() const { return factory_; }

    // The caller owns the result and must destroy it. The plug-in is handed the address of the
    // caller's host, so the host has to outlive the instance; the tests declare it before the
    // module, which makes it go last.
    const clap_plugin_t* create(const TestHost& host) const {
        return factory_->create_plugin(factory_, &host.host, kProbeId);
    }

private:
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

// The cast is unchecked: the type and the id must belong together. An extension the plug-in does
// not offer comes back as null.
template <class Extension>
const Extension* extension(const clap_plugin_t* plugin, const char* id) {
    return static_cast<const Extension*>(plugin->get_extension(plugin, id));
}

// An input event list in time order, as a host builds one per block.
class EventList {
public:
    EventList() {
        list_.ctx = this;
        list_.size = [](const clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<const EventList*>(l->ctx)->order_.size());
        };
        list_.get = [](const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t* {
            const auto& order = static_cast<const EventList*>(l->ctx)->order_;
            // An index past the end gives null and does not read outside the vector.
            return index < order.size() ? order[index] : nullptr;
        };
    }
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Events are handed over in the order they were added, with no sorting, so calls to note_on
    // and param must come in rising time order.
    void note_on(uint32_t time, int16_t key) {
        // emplace_back without arguments zeroes the event, which leaves port and channel at 0.
        clap_event_note_t& event = notes_.emplace_back();
        event.header = header(sizeof event, time, CLAP_EVENT_NOTE_ON);
        event.note_id = -1;
        event.key = key;
        event.velocity = 1.0;
        order_.push_back(&event.header);
    }
    void param(uint32_t time, clap_id id, double value) {
        clap_event_param_value_t& event = params_.emplace_back();
        event.header = header(sizeof event, time, CLAP_EVENT_PARAM_VALUE);
        event.param_id = id;
        // In CLAP, -1 means "any": with note, port, channel and key all at -1 the value applies to
        // the whole plug-in and not to a single voice.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        order_.push_back(&event.header);
    }
    const clap_input_events_t* list() const { return &list_; }

private:
    // The size must be that of the whole event, not of the header. The header is the first member,
    // so the receiver can turn the header pointer back into the full event once it has checked the
    // type.
    static clap_event_header_t header(uint32_t size, uint32_t time, uint16_t type) {
        return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    }
    clap_input_events_t list_{};
    // Deques, because order_ keeps pointers into them: emplace_back on a deque leaves existing
    // elements where they are, while a growing vector would move them.
    std::deque<clap_event_note_t> notes_;
    std::deque<clap_event_param_value_t> params_;
    // One sequence across both kinds of event. For param, note_on, param it alternates between the
    // two deques.
    std::vector<const clap_event_header_t*> order_;
};

// Accepts and drops whatever the plug-in sends. It uses no context, so ctx can be null.
const clap_output_events_t kNoOutput = {nullptr, [](const clap_output_events_t*, const clap_event_header_t*) {
                                            return true;
                                        }};

// Stereo buffers for one block: input ramps, output pre-filled with a marker.
struct Block {
    static constexpr uint32_t kFrames = 8;
    float in[2][kFrames];
    float out[2][kFrames];
    // These arrays, the buffers and the process structure point at members of the same block, so a
    // block has to be used in place and not copied.
    float* in_channels[2] = {in[0], in[1]};
    float* out_channels[2] = {out[0], out[1]};
    // Only the 32-bit pointers are set. The last zero is the constant mask, which claims no
    // channel holds a single repeated value.
    clap_audio_buffer_t input{in_channels, nullptr, 2, 0, 0};
    clap_audio_buffer_t output{out_channels, nullptr, 2, 0, 0};
    clap_event_transport_t transport{};
    clap_process_t process{};

    // Only the address of the event list is stored, so the EventList must live at least as long as
    // the block.
    Block(bool with_input, const EventList& events, int64_t steady_time) {
        for (uint32_t i = 0; i < kFrames; ++i) {
            // The left ramp runs from 0.1 to 0.8 and the right from -0.05 to -0.4, so swapped
            // channels or shifted frames change the result. The marker 9.0 is above any sample the
            // tests expect, which shows whether the plug-in wrote at all.
            in[0][i] = 0.1f * static_cast<float>(i + 1);
            in[1][i] = -0.05f * static_cast<float>(i + 1);
            out[0][i] = out[1][i] = 9.0f;
        }
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        // The flags tell the plug-in which fields hold values: tempo and seconds are given, a
        // position in beats is not.
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = 120.0;
        // CLAP stores seconds as fixed point, so the factor itself stands for 1.0. At 48000 Hz the
        // probe logs this as position=48000.
        transport.song_pos_seconds = CLAP_SECTIME_FACTOR;  // one second
        process.steady_time = steady_time;
        process.frames_count = kFrames;
        process.transport = &transport;
        // An instrument has no audio input port, so the pointer and the count must both say so.
        process.audio_inputs = with_input ? &input : nullptr;
        process.audio_inputs_count = with_input ? 1 : 0;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = events.list();
        process.out_events = &kNoOutput;
    }
};

// A stream over a string, for state save and load.
struct StringStream {
    std::string bytes;
    std::size_t read_at = 0;
    // Both streams are default member initialisers, so StringStream stays an aggregate and a test
    // can write StringStream{bytes} and still get working callbacks. They hold this, so the object
    // must not be moved or copied while in use.
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                           static_cast<StringStream*>(s->ctx)->bytes.append(static_cast<const char*>(data), size);
                           return static_cast<int64_t>(size);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                          auto* self = static_cast<StringStream*>(s->ctx);
                          // A request larger than the rest is cut short: with 10 bytes left,
                          // asking for 64 returns 10. The next read returns 0, which CLAP defines
                          // as the end of the stream.
                          const std::size_t count = std::min<std::size_t>(size, self->bytes.size() - self->read_at);
                          std::memcpy(data, self->bytes.data() + self->read_at, count);
                          self->read_at += count;
                          return static_cast<int64_t>(count);
                      }};
};

class ProbeClapTest : public velmora::testing::ProbeLogTest {
protected:
    void SetUp() override {
        // A skip inside SetUp also keeps the test body from running, so no test has to check the
        // path again.
        if (kProbeModule == nullptr) GTEST_SKIP() << "the CLAP probe was not built (dpf-source missing)";
    }
};

TEST_F(ProbeClapTest, LogsAWholeLifeInCallOrderWithArgumentsResultsAndTheCallingThread) {
    TestHost host;
    {
        // The inner scope makes the module's destructor run before the log is read, so that
        // entry.deinit is among the lines.
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        const clap_plugin_factory_t* factory = module.factory();
        ASSERT_EQ(factory->get_plugin_count(factory), 1u);
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->id, kProbeId);
        EXPECT_STREQ(descriptor->name, "VelmoraProbe");
        // An unknown id must be refused with null. The attempt is still logged, which explains the
        // first of the two factory.create_plugin lines below.
        EXPECT_EQ(factory->create_plugin(factory, &host.host, "org.velmora.other"), nullptr);

        const clap_plugin_t* plugin = module.create(host);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        EXPECT_NE(extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS), nullptr);
        ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
        // The plug-in asks for the callback during activate, and the test then plays the host's
        // part by calling on_main_thread.
        EXPECT_EQ(host.callback_requests, 1);
        plugin->on_main_thread(plugin);
        ASSERT_TRUE(plugin->start_processing(plugin));
        {
            EventList events;
            events.param(0, kVolume, 0.5);
            events.note_on(3, 60);
            events.param(5, kHidden, -6.0);
            Block block(true, events, 0);
            EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
        }
        {
            EventList events;
            // The second block starts at steady time 8, right after the first one's 8 frames. It
            // has no events and no transport, to check how the log spells out missing data.
            Block block(true, events, 8);
            block.process.transport = nullptr;
            EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
        }
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    EXPECT_EQ(host.messages, std::vector<std::string>{"probe ready"});

    const std::vector<std::string> lines = log_lines();
    std::vector<std::string> calls;
    for (const std::string& line : lines) calls.push_back(first_word(line));
    // The checks below address lines by their place here: 4 is the refused creation, 5 the
    // accepted one, 11 and 12 the two blocks, 16 the final deinit. A call added to the test shifts
    // them.
    const std::vector<std::string> expected = {
        "entry.init",         "entry.get_factory",     "factory.get_plugin_count", "factory.get_plugin_descriptor",
        "factory.create_plugin", "factory.create_plugin", "plugin.init",           "plugin.get_extension",
        "plugin.activate",    "plugin.on_main_thread", "plugin.start_processing", "plugin.process",
        "plugin.process",     "plugin.stop_processing", "plugin.deactivate",     "plugin.destroy",
        "entry.deinit",
    };
    // This has to be an ASSERT, because the indexes below are only valid if the log has exactly
    // this length.
    ASSERT_EQ(calls, expected);
    const std::string thread = " thread=" + std::to_string(::gettid());
    for (const std::string& line : lines) {
        EXPECT_TRUE(line.ends_with(thread)) << line;
        // The order= mark appears when a call comes out of turn, so a correct lifecycle must not
        // show it.
        EXPECT_FALSE(contains(line, "order=")) << line;
    }
    EXPECT_EQ(lines[0], "entry.init path=" + std::string(kProbeModule) + " count=1 result=1" + thread);
    EXPECT_TRUE(contains(lines[1], "id=clap.plugin-factory result=1")) << lines[1];
    EXPECT_TRUE(contains(lines[4], "id=org.velmora.other host=\"probe check\" host_clap=1.1.1 result=0")) << lines[4];
    EXPECT_TRUE(contains(lines[5], "kind=effect instance=")) << lines[5];
    EXPECT_TRUE(contains(lines[6], "host_log=1 result=1")) << lines[6];
    EXPECT_TRUE(contains(lines[7], "id=clap.params result=1")) << lines[7];
    EXPECT_TRUE(contains(lines[8], "sample_rate=48000 min=1 max=512 callback_requested=1 result=1")) << lines[8];
    // The events appear as type@frame in list order, followed by the parameter values after the
    // block: 0.5 for id 10 and -6 for id 20.
    EXPECT_TRUE(contains(lines[11], "frames=8 steady_time=0 in_channels=2 out_channels=2 "
                                    "events=param@0,note_on@3,param@5 params=10:0.5,20:-6 "
                                    "tempo=120 position=48000 result=1"))
        << lines[11];
    EXPECT_TRUE(contains(lines[12], "steady_time=8 in_channels=2 out_channels=2 events=none params=none "
                                    "transport=none result=1"))
        << lines[12];
    EXPECT_TRUE(contains(lines[16], "count=0 live_instances=0")) << lines[16];
}

TEST_F(ProbeClapTest, WritesNoFileWhenTheLogVariableIsUnsetAndSkipsAHostWithoutLog) {
    // An empty working directory would reveal a log written under a relative name. The fixture's
    // own folder is checked too, at the end.
    TempFolder cwd;
    ScopedCwd in_folder(cwd.path());
    ScopedEnv no_log("VELMORA_PROBE_LOG", std::nullopt);
    TestHost host;
    host.offer_log = false;
    {
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        const clap_plugin_t* plugin = module.create(host);
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(plugin->init(plugin));
        plugin->destroy(plugin);
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

struct KindCase {
    const char* kind;
    uint32_t audio_inputs;
    const char* channels;  // as logged
};

// Block 1: volume 0.5 from frame 4, a note-on at frame 2. Block 2: no events.
float expected_sample(bool instrument, int block, uint32_t frame, float input) {
    // Volume starts at its default 1.0 and drops to 0.5 at frame 4 of block 1; block 2 keeps it.
    // An effect multiplies: input 0.4 at frame 3 stays 0.4, while 0.5 at frame 4 becomes 0.25.
    const float volume = block == 1 && frame < 4 ? 1.0f : 0.5f;
    if (!instrument) return input * volume;
    // The instrument ignores the input and puts out the volume itself while its gate is open. In
    // block 1 that gives 0 at frame 1, 1.0 at frame 3 and 0.5 at frame 5. No note-off is sent, so
    // the gate stays open through block 2.
    return block == 1 && frame < 2 ? 0.0f : volume;
}

TEST_F(ProbeClapTest, PortsAndOutputFollowTheKind) {
    for (const KindCase& c : {KindCase{"effect", 1, "in_channels=2 out_channels=2"},
                              KindCase{"instrument", 0, "in_channels=none out_channels=2"}}) {
        SCOPED_TRACE(c.kind);
        const bool instrument = std::string(c.kind) == "instrument";
        // Set before the module is loaded, so that the descriptor and the instance both see this
        // kind. Each pass loads the module anew.
        ScopedEnv kind("VELMORA_PROBE_KIND", std::string(c.kind));
        TestHost host;
        ProbeModule module;
        ASSERT_TRUE(module.loaded());
        const clap_plugin_descriptor_t* descriptor = module.factory()->get_plugin_descriptor(module.factory(), 0);
        ASSERT_NE(descriptor->features, nullptr);
        EXPECT_STREQ(descriptor->features[0], instrument ? "instrument" : "audio-effect");
        const clap_plugin_t* plugin = module.create(host);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));

        const auto* audio = extension<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS);
        ASSERT_NE(audio, nullptr);
        ASSERT_EQ(audio->count(plugin, true), c.audio_inputs);
        ASSERT_EQ(audio->count(plugin, false), 1u);
        clap_audio_port_info_t port{};
        ASSERT_TRUE(audio->get(plugin, 0, false, &port));
        EXPECT_EQ(port.channel_count, 2u);
        EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
        // The number of inputs is also the first index past the end: 1 for the effect, 0 for the
        // instrument.
        EXPECT_FALSE(audio->get(plugin, c.audio_inputs, true, &port));
        const auto* notes = extension<clap_plugin_note_ports_t>(plugin, CLAP_EXT_NOTE_PORTS);
        ASSERT_NE(notes, nullptr);
        ASSERT_EQ(notes->count(plugin, true), 1u);
        EXPECT_EQ(notes->count(plugin, false), 0u);
        clap_note_port_info_t note_port{};
        ASSERT_TRUE(notes->get(plugin, 0, true, &note_port));
        // Equality and not a bit test: the port must offer CLAP notes and no other dialect.
        EXPECT_EQ(note_port.supported_dialects, static_cast<uint32_t>(CLAP_NOTE_DIALECT_CLAP));
        const auto* latency = extension<clap_plugin_latency_t>(plugin, CLAP_EXT_LATENCY);
        ASSERT_NE(latency, nullptr);
        EXPECT_EQ(latency->get(plugin), 0u);

        // Minimum and maximum are both 8, which commits the host to blocks of exactly
        // Block::kFrames.
        ASSERT_TRUE(plugin->activate(plugin, 44100.0, 8, 8));
        ASSERT_TRUE(plugin->start_processing(plugin));
        for (int block_number = 1; block_number <= 2; ++block_number) {
            SCOPED_TRACE(block_number);
            EventList events;
            if (block_number == 1) {
                events.note_on(2, 64);
                events.param(4, kVolume, 0.5);
            }
            Block block(!instrument, events, 8 * (block_number - 1));
            ASSERT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
            for (uint32_t i = 0; i < Block::kFrames; ++i) {
                EXPECT_FLOAT_EQ(block.out[0][i], expected_sample(instrument, block_number, i, block.in[0][i])) << i;
                EXPECT_FLOAT_EQ(block.out[1][i], expected_sample(instrument, block_number, i, block.in[1][i])) << i;
            }
            EXPECT_TRUE(contains(last_line("plugin.process"), c.channels)) << last_line("plugin.process");
        }
        // reset() closes the instrument's gate again.
        plugin->reset(plugin);
        {
            EventList events;
            Block block(!instrument, events, 16);
            ASSERT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);
            // The volume survives the reset: the effect yields 0.1 * 0.5 = 0.05. The instrument is
            // silent because the gate is shut and this block brings no new note.
            EXPECT_FLOAT_EQ(block.out[0][0], instrument ? 0.0f : block.in[0][0] * 0.5f);
        }
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
}

struct FailureCase {
    // The word that goes into VELMORA_PROBE_FAIL to switch this failure on.
    const char* word;
    // Runs the lifecycle up to the switched call and returns whether it succeeded.
    std::function<bool(const clap_plugin_t*)> call;
    const char* logged_call;
};

// The && chain stops at the first call that fails, so the switched call is the last one made and
// its log line is the one to inspect.
bool activate(const clap_plugin_t* p) { return p->init(p) && p->activate(p, 48000.0, 1, 8); }
bool start(const clap_plugin_t* p) { return activate(p) && p->start_processing(p); }

TEST_F(ProbeClapTest, EachFailureSwitchChangesOnlyItsAnswer) {
    const std::vector<FailureCase> cases = {
        {"init", [](const clap_plugin_t* p) { return p->init(p); }, "plugin.init"},
        {"activate", activate, "plugin.activate"},
        {"processing", start, "plugin.start_processing"},
        {"process",
         [](const clap_plugin_t* p) {
             if (!start(p)) return false;
             EventList events;
             Block block(true, events, 0);
             const bool ok = p->process(p, &block.process) == CLAP_PROCESS_CONTINUE;
             // A failed block leaves the buffers alone.
             if (!ok) {
                 // Exact comparison is right here, as the marker was stored and never calculated
                 // with.
                 EXPECT_EQ(block.out[0][0], 9.0f);
             }
             return ok;
         },
         "plugin.process"},
        {"no_params",
         [](const clap_plugin_t* p) { return p->init(p) && p->get_extension(p, CLAP_EXT_PARAMS) != nullptr; },
         "plugin.get_extension"},
    };

    TestHost host;
    ProbeModule module;
    ASSERT_TRUE(module.loaded());
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.word);
        for (const bool switched : {false, true}) {
            // Another word must not trigger this switch (and this one's
            // path runs through no other switched call).
            const std::string other = std::string(c.word) == "no_params" ? "process" : "no_params";
            // The switched run puts the word second in a list, after an unknown one, so the probe
            // has to split the list, drop the space and pass over words it does not know.
            ScopedEnv fail("VELMORA_PROBE_FAIL", switched ? std::string("unknown, ") + c.word : other);
            const clap_plugin_t* plugin = module.create(host);
            ASSERT_NE(plugin, nullptr);
            EXPECT_EQ(c.call(plugin), !switched);
            EXPECT_TRUE(contains(last_line(c.logged_call), switched ? "result=0" : "result=1"))
                << last_line(c.logged_call);
            // Turning off never fails, so a host can always undo what it did.
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
            plugin->destroy(plugin);
        }
    }
    // The state extension stays when the parameters are switched off.
    ScopedEnv fail("VELMORA_PROBE_FAIL", "no_params");
    const clap_plugin_t* plugin = module.create(host);
    // Asked without calling init first, so this also shows that the extension is available on a
    // fresh instance.
    EXPECT_NE(plugin->get_extension(plugin, CLAP_EXT_STATE), nullptr);
    plugin->destroy(plugin);
}

TEST_F(ProbeClapTest, ParametersConvertFlushAndTravelThroughState) {
    TestHost host;
    ProbeModule module;
    ASSERT_TRUE(module.loaded());
    const clap_plugin_t* plugin = module.create(host);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* params = extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS);
    const auto* state = extension<clap_plugin_state_t>(plugin, CLAP_EXT_STATE);
    ASSERT_NE(params, nullptr);
    ASSERT_NE(state, nullptr);

    ASSERT_EQ(params->count(plugin), 2u);
    clap_param_info_t volume{};
    clap_param_info_t hidden{};
    ASSERT_TRUE(params->get_info(plugin, 0, &volume));
    ASSERT_TRUE(params->get_info(plugin, 1, &hidden));
    // The refused call gets the structure that was just filled, and the checks on hidden below
    // still expect its values, so a refusal must not overwrite them.
    EXPECT_FALSE(params->get_info(plugin, 2, &hidden));
    EXPECT_EQ(volume.id, kVolume);
    EXPECT_STREQ(volume.name, "Volume");
    EXPECT_EQ(volume.flags & CLAP_PARAM_IS_HIDDEN, 0u);
    EXPECT_EQ(volume.min_value, 0.0);
    EXPECT_EQ(volume.max_value, 2.0);
    EXPECT_EQ(volume.default_value, 1.0);
    EXPECT_EQ(hidden.id, kHidden);
    EXPECT_STREQ(hidden.name, "Hidden");
    EXPECT_NE(hidden.flags & CLAP_PARAM_IS_HIDDEN, 0u);
    EXPECT_EQ(hidden.min_value, -60.0);
    EXPECT_EQ(hidden.max_value, 12.0);
    EXPECT_EQ(hidden.default_value, 0.0);

    // Starts outside the volume's range of 0 to 2, so a call that reports success without writing
    // a value is noticed.
    double value = -1.0;
    ASSERT_TRUE(params->get_value(plugin, kVolume, &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(params->get_value(plugin, 99, &value));

    char text[16];
    ASSERT_TRUE(params->value_to_text(plugin, kHidden, -6.5, text, sizeof text));
    EXPECT_STREQ(text, "-6.5 dB");
    // Feeds back the text just produced, so the parser must accept the "dB" suffix that the
    // formatter adds.
    ASSERT_TRUE(params->text_to_value(plugin, kHidden, text, &value));
    EXPECT_EQ(value, -6.5);
    EXPECT_FALSE(params->text_to_value(plugin, kVolume, "3", &value));  // past the range
    EXPECT_FALSE(params->text_to_value(plugin, kVolume, "loud", &value));
    EXPECT_TRUE(contains(last_line("params.text_to_value"), "id=10 text=\"loud\" result=0"));

    // flush applies the values it is given, outside processing too.
    {
        EventList events;
        events.param(0, kVolume, 1.5);
        events.param(0, kHidden, -12.0);
        // The instance is initialised but not activated at this point, so the values must arrive
        // without any process call.
        params->flush(plugin, events.list(), &kNoOutput);
    }
    EXPECT_TRUE(contains(last_line("params.flush"), "events=param@0,param@0 params=10:1.5,20:-12"));
    ASSERT_TRUE(params->get_value(plugin, kHidden, &value));
    EXPECT_EQ(value, -12.0);

    StringStream saved;
    ASSERT_TRUE(state->save(plugin, &saved.out));
    EXPECT_TRUE(contains(last_line("state.save"), "volume=1.5 hidden=-12 result=1"));

    const clap_plugin_t* copy = module.create(host);
    ASSERT_TRUE(copy->init(copy));
    // The function table came from the first instance, but the instance to act on is passed as an
    // argument. The stream reads from the start the bytes that save appended.
    ASSERT_TRUE(state->load(copy, &saved.in));
    ASSERT_TRUE(params->get_value(copy, kVolume, &value));
    EXPECT_EQ(value, 1.5);
    ASSERT_TRUE(params->get_value(copy, kHidden, &value));
    EXPECT_EQ(value, -12.0);

    // Four blobs that must be refused: plain text with similar names, nothing at all, a valid
    // state with bytes after its end, and binary data. The last needs its length given, since the
    // zero byte would otherwise end the string after one character.
    for (const std::string& foreign : {std::string("volume:1\nhidden:0\n"), std::string(),
                                      saved.bytes + "extra", std::string("\xff\x00\x01", 3)}) {
        StringStream blob{foreign};
        EXPECT_FALSE(state->load(copy, &blob.in));
        EXPECT_TRUE(contains(last_line("state.load"), "result=0"));
    }
    // A refused load must leave the old values in place. Had the first blob been applied, the
    // volume would now be 1.0.
    ASSERT_TRUE(params->get_value(copy, kVolume, &value));
    EXPECT_EQ(value, 1.5);

    copy->destroy(copy);
    plugin->destroy(plugin);
}

TEST_F(ProbeClapTest, CallsInTheWrongOrderAreLoggedAndSurvived) {
    TestHost host;
    ProbeModule module;
    ASSERT_TRUE(module.loaded());
    const clap_plugin_t* plugin = module.create(host);
    ASSERT_NE(plugin, nullptr);
    EventList events;
    Block block(true, events, 0);

    // Calls out of turn still get their normal answer; only the log line carries the order= mark.
    EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 8));  // before init
    EXPECT_TRUE(contains(last_line("plugin.activate"), "order=not_initialised"));
    plugin->stop_processing(plugin);  // never started
    EXPECT_TRUE(contains(last_line("plugin.stop_processing"), "order=not_processing"));
    EXPECT_EQ(plugin->process(plugin, &block.process), CLAP_PROCESS_CONTINUE);  // not started
    EXPECT_TRUE(contains(last_line("plugin.process"), "order=not_processing"));
    // A null process structure is different: it leaves nothing to work on, so the answer is an
    // error.
    EXPECT_EQ(plugin->process(plugin, nullptr), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(contains(last_line("plugin.process"), "process=null result=0"));
    // Started on purpose, so that destroy below meets an instance that is still processing.
    EXPECT_TRUE(plugin->start_processing(plugin));

    // A host that keeps calling a destroyed instance: the probe recognises it
    // by its address alone (the functions are copied first, as the instance's
    // memory is gone).
    const auto process = plugin->process;
    const auto destroy = plugin->destroy;
    plugin->destroy(plugin);  // still processing
    EXPECT_TRUE(contains(last_line("plugin.destroy"), "order=still_processing"));
    EXPECT_EQ(process(plugin, &block.process), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(contains(last_line("plugin.process"), "instance=unknown order=unknown_instance"));
    destroy(plugin);
    EXPECT_TRUE(contains(last_line("plugin.destroy"), "instance=unknown order=unknown_instance"));

    // The first deinit balances the module's init and brings the count to 0. The second finds
    // nothing to undo: the count stays at 0 and the line is marked.
    module.entry()->deinit();
    module.entry()->deinit();  // once more than init
    EXPECT_TRUE(contains(last_line("entry.deinit"), "count=0 live_instances=0 order=not_initialised"));
    // Brings the count back to 1, so the deinit in the ProbeModule destructor has an init to
    // match.
    EXPECT_TRUE(module.entry()->init(kProbeModule));  // for the module's own deinit
}

}  // namespace
