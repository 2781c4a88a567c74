/*
 * Loads a VST3 plug-in, joins its component and controller, runs audio blocks through it, saves
 * and restores its state and takes it down again. `Vst3Loader` performs the load in a fixed order
 * and fills the instance step by step, so the destructor can undo a load that stopped halfway.
 * Parameter edits gather in `pending_edits_`, which is shared with the component handler, and
 * `process` drains them into the next block. Interfaces taken from the module must be released
 * before it exits and unloads. The parameter scan at the end loads a plug-in by itself, without an
 * instance.
 */
#include "app/plugins/vst3/vst3_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/model/utf8.h"
#include "app/plugins/module_choice.h"
#include "app/plugins/vst3/vst3_binary.h"
#include "app/plugins/vst3/vst3_process_context.h"
#include "app/core/app_error.h"
#include "app/core/logging.h"

namespace velmora {

using namespace vst3;

namespace {

using ModuleEntryFunction = bool (*)(void*);
using GetFactoryFunction = IPluginFactory* (*)();

// Stops at a zero or at `max_units`, so a title that fills its field without a terminator is not
// read past the end. A surrogate pair takes two units: D83C DFB5 gives 0x10000 + 0xF000 + 0x3B5 =
// 0x1F3B5. An unpaired surrogate drops the whole text, and `scan_parameters` then treats the title
// as blank.
std::string utf16_to_utf8(const char16* text, std::size_t max_units) {
    std::string out;
    for (std::size_t i = 0; i < max_units && text[i] != 0; ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < max_units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return {};  // not valid UTF-16
        }
        append_utf8(out, c);
    }
    return out;
}

// Fixed-size fields need not end in a zero; strnlen stops at the field's size.
std::string fixed_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

bool is_blank_title(const std::string& title) { return title.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

struct ParameterScan {
    std::vector<PluginParamInfo> listed;  // what a user sees
    std::set<std::uint32_t> ids;          // every id the plug-in has
    std::size_t read_only = 0;            // the ones only the plug-in sets (meters)
};

// The controller's parameters; hidden ones (DPF instruments declare one per
// MIDI controller and channel) are known but not listed.
ParameterScan scan_parameters(IEditController* controller) {
    ParameterScan scan;
    if (!controller) return scan;
    const std::int32_t count = controller->getParameterCount();
    for (std::int32_t index = 0; index < count; ++index) {
        ParameterInfo info{};
        if (controller->getParameterInfo(index, info) != kResultOk) continue;
        // The id is kept before the filters below, so `set_param` accepts hidden and untitled
        // parameters too. MIDI controllers are often mapped to just such hidden ones.
        scan.ids.insert(info.id);
        // Counted whether or not the parameter is listed. A visible meter therefore counts twice
        // in the room reserved for reports, which errs on the large side.
        if (info.flags & ParameterInfo::kIsReadOnly) ++scan.read_only;
        if (info.flags & ParameterInfo::kIsHidden) continue;
        std::string title = utf16_to_utf8(info.title, 128);
        if (is_blank_title(title)) continue;
        scan.listed.push_back({std::move(title), info.default_normalized_value, info.id});
    }
    return scan;
}

// `iid` must name the interface `T`: the object arrives as a void pointer and is cast without a
// check. A refusal and a null object both give an empty pointer, and the reference the factory
// hands out is adopted.
template <class T>
ComPtr<T> create_instance(IPluginFactory* factory, const char* class_id, const InterfaceId& iid) {
    void* object = nullptr;
    if (factory->createInstance(class_id, iid.tuid(), &object) != kResultOk || !object) return {};
    return ComPtr<T>::adopt(static_cast<T*>(object));
}

// The module with its entry called; its exit and unload happen when the
// holder goes, after every interface taken from it has been released.
struct EnteredModule {
    std::optional<DynamicLibrary> library;
    bool (*exit)() = nullptr;
    ComPtr<IPluginFactory> factory;

    ~EnteredModule() { leave(); }
    // The factory's code lives in the module, so it is released first. The exit function is
    // exchanged for null, so it runs at most once even if `leave` is called again before the
    // destructor.
    void leave() {
        factory.reset();
        if (exit) std::exchange(exit, nullptr)();
        if (library) library->close();
    }
};

// Each piece is stored in `module` as soon as it exists, so an early return leaves the cleanup to
// the destructor of `EnteredModule`. The caller picks the error kind for a missing factory
// function, as loading and scanning report it differently.
Result<void> enter_module(const std::filesystem::path& binary, EnteredModule& module, AppError::Kind missing_factory_kind,
                          bool log) {
    auto library = DynamicLibrary::open(binary);
    if (!library) return fail(AppError{AppError::Kind::Other, library.error()});
    module.library.emplace(std::move(*library));
    // Linux modules must be entered before their factory is asked for.
    if (auto entry = reinterpret_cast<ModuleEntryFunction>(module.library->symbol("ModuleEntry"))) {
        const bool entered = entry(module.library->handle());
        if (log) log_target(kLogVst3)->info("VST3 ModuleEntry -> {}", entered);
    }
    // Looked up before the factory test, so a module without a factory function is still exited
    // after it was entered. The pointer stays null when the module exports no such function.
    module.exit = reinterpret_cast<bool (*)()>(module.library->symbol("ModuleExit"));
    auto get_factory = reinterpret_cast<GetFactoryFunction>(module.library->symbol("GetPluginFactory"));
    if (!get_factory) return fail(AppError{missing_factory_kind, DynamicLibrary::last_error()});
    module.factory = ComPtr<IPluginFactory>::adopt(get_factory());
    if (!module.factory) return fail(plugin_error("GetPluginFactory returned null"));
    return {};
}

// Also fills `info` for the caller, which uses its class id and name after a true result. Zeroing
// it first leaves blank any field the plug-in does not write.
bool is_audio_module(IPluginFactory* factory, std::int32_t index, PClassInfo& info) {
    std::memset(&info, 0, sizeof info);
    if (factory->getClassInfo(index, &info) != kResultOk) return false;
    return fixed_text(info.category, sizeof info.category) == kVstAudioEffectClass;
}

// 0 and 1 channels give mono, 2 and more give stereo.
SpeakerArrangement arrangement_for(std::size_t channels) { return channels <= 1 ? speaker::kMono : speaker::kStereo; }

struct AudioBus {
    std::int32_t channels = -1;  // -1: the plug-in did not say
    bool main = true;
};

// The plug-in's audio buses of one direction. A bus it cannot describe
// counts as a main one: nothing says it may be left out.
std::vector<AudioBus> audio_buses(IComponent& component, BusDirection direction) {
    std::vector<AudioBus> buses;
    const std::int32_t count = component.getBusCount(kAudio, direction);
    for (std::int32_t index = 0; index < count; ++index) {
        BusInfo info{};
        AudioBus bus;
        if (component.getBusInfo(kAudio, direction, index, info) == kResultOk) {
            bus.channels = info.channel_count;
            bus.main = info.bus_type != kAux;
        }
        buses.push_back(bus);
    }
    return buses;
}

// A playback start's resets send two controllers (all sound off, all notes
// off) on each of the 16 MIDI channels; a plug-in that maps them to
// parameters gets an edit for each in that block.
constexpr std::size_t kResetControllerEdits = 2 * 16;

// What a plug-in may report from one block beyond its parameters' values,
// and how many points per parameter it may report.
constexpr std::size_t kPluginOwnReports = 8;
constexpr std::size_t kReportedPointsPerParameter = 8;

}  // namespace

// The steps of a load; on any failure the instance is dropped, and its
// destructor releases whatever was made so far, in full.
struct Vst3Loader {
    Vst3Instance& instance;
    EnteredModule module;
    std::shared_ptr<spdlog::logger> log = log_target(kLogVst3);

    Result<void> create_component() {
        IPluginFactory* factory = module.factory.get();
        instance.host_application_ = shared_host_application();
        // The host context is offered before any class is created, and only to factories that have
        // the newer interface.
        if (auto factory3 = module.factory.query<IPluginFactory3>()) {
            log->info("VST3 setHostContext -> {}", factory3->setHostContext(instance.host_application_->unknown()));
        }
        const std::int32_t count = factory->countClasses();
        for (std::int32_t index = 0; index < count; ++index) {
            PClassInfo info;
            if (!is_audio_module(factory, index, info)) continue;
            log->info("VST3 create component class index {} name={}", index, fixed_text(info.name, sizeof info.name));
            // The first audio class that can be created is used; one that the factory refuses to
            // create is passed over for the next.
            if (auto component = create_instance<IComponent>(factory, info.cid, kIComponentIid)) {
                instance.component_ = std::move(component);
                break;
            }
        }
        if (!instance.component_) return fail(plugin_error("No VST3 component created"));
        log->info("VST3 component created");
        if (instance.component_->initialize(instance.host_application_->unknown()) != kResultOk) {
            return fail(plugin_error("VST3 initialize failed"));
        }
        // Set only after initialize succeeded, so the destructor does not terminate a component
        // that was never initialised.
        instance.component_initialized_ = true;
        log->info("VST3 component initialize ok");
        // No I/O mode is set: the interface allows it only before initialize,
        // where a plug-in has nothing to hold it in yet, and the default
        // (simple) mode is what this host runs.
        return {};
    }

    // Prefers a separate controller object, but only one that has parameters; otherwise the
    // component itself is asked for the controller interface. `separate_controller_` records which
    // case holds, because a controller that is the component must not be terminated a second time.
    void obtain_controller() {
        TUID controller_id{};
        if (instance.component_->getControllerClassId(controller_id) == kResultOk) {
            if (auto controller = create_instance<IEditController>(module.factory.get(), controller_id, kIEditControllerIid)) {
                controller->initialize(instance.host_application_->unknown());
                if (controller->getParameterCount() > 0) {
                    instance.edit_controller_ = std::move(controller);
                    instance.separate_controller_ = true;
                } else {
                    // Initialised, so it is terminated before it goes.
                    controller->terminate();
                }
            }
        }
        if (!instance.edit_controller_) instance.edit_controller_ = instance.component_.query<IEditController>();
        log->info("VST3 controller ok: {}", static_cast<bool>(instance.edit_controller_));
    }

    // Gives each side a bridge as its peer instead of the other plug-in object: the component
    // talks to `bridge_to_controller_`, which leads to the controller, and the reverse. The
    // connection points are kept so that the destructor can disconnect them. The component's state
    // is then copied to the controller, so both start from the same values.
    void connect_and_sync() {
        if (!instance.edit_controller_) return;
        auto component_point = instance.component_.query<IConnectionPoint>();
        auto controller_point = instance.edit_controller_.query<IConnectionPoint>();
        if (component_point && controller_point) {
            instance.bridge_to_controller_ = make_com<ConnectionPointBridge>();
            instance.bridge_to_component_ = make_com<ConnectionPointBridge>();
            component_point->connect(instance.bridge_to_controller_.get());
            instance.bridge_to_controller_->connect(controller_point.get());
            controller_point->connect(instance.bridge_to_component_.get());
            instance.bridge_to_component_->connect(component_point.get());
            instance.component_connection_ = std::move(component_point);
            instance.controller_connection_ = std::move(controller_point);
            log->info("VST3 connection point bridge ok");
        }
        auto stream = make_com<MemoryStream>();
        const tresult got = instance.component_->getState(stream.get());
        log->info("VST3 component getState -> {}", got);
        if (got == kResultOk && !stream->bytes().empty()) {
            // getState leaves the stream positioned after what it wrote; without the rewind the
            // controller would read from the end.
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            instance.edit_controller_->setComponentState(stream.get());
            log->info("VST3 controller setComponentState ok");
        }
    }

    void map_midi_controllers() {
        const auto mapping = instance.edit_controller_ ? instance.edit_controller_.query<IMidiMapping>() : nullptr;
        if (!mapping) return;
        for (std::int16_t channel = 0; channel < 16; ++channel) {
            for (CtrlNumber controller = 0; controller < 128; ++controller) {
                ParamID id = 0;
                if (mapping->getMidiControllerAssignment(0, channel, controller, id) == kResultOk) {
                    // The table is indexed by channel, then controller: with 128 controllers per
                    // channel, channel 2 and controller 7 use slot 2 * 128 + 7 = 263. `process`
                    // computes the same slot for incoming events.
                    instance.cc_targets_[static_cast<std::size_t>(channel) * Vst3Instance::kMidiControllers +
                                         static_cast<std::size_t>(controller)] = id;
                    // try_emplace keeps the first entry, so a parameter mapped from several
                    // controllers is reported with the lowest channel and, within it, the lowest
                    // controller.
                    instance.cc_assignments_.try_emplace(
                        id, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(controller));
                }
            }
        }
    }

    void install_handler() {
        // Made before the controller test, since `set_param` and `process` use the queue and the
        // cell without checking whether a controller exists.
        instance.pending_edits_ = std::make_shared<ParamChangeQueue>();
        instance.last_edit_ = std::make_shared<LastEditCell>();
        if (!instance.edit_controller_) return;
        auto handler = make_com<HostComponentHandler>(instance.pending_edits_, instance.last_edit_);
        if (instance.edit_controller_->setComponentHandler(handler.get()) == kResultOk) {
            instance.component_handler_ = std::move(handler);
        }
    }

    Result<void> set_up_buses(std::size_t requested_outputs, std::size_t requested_inputs) {
        IComponent& component = *instance.component_;
        const std::vector<AudioBus> inputs = audio_buses(component, kInput);
        const std::vector<AudioBus> outputs = audio_buses(component, kOutput);
        if (outputs.empty()) return fail(plugin_error("VST3 has no audio output buses"));
        // Auxiliary buses (a sidechain) stay inactive, so the plug-in runs on
        // its main input; the track's audio has one bus to go to, the first.
        // A plug-in that marks no bus as main gets it on its first, as before.
        const auto main_inputs = std::count_if(inputs.begin(), inputs.end(), [](const AudioBus& bus) { return bus.main; });
        // A main bus followed by a sidechain uses the first bus, and so do two auxiliary buses,
        // where none is marked main. An auxiliary bus followed by a main one is refused below, as
        // are two main ones.
        const bool uses_first_input = !inputs.empty() && (inputs.front().main || main_inputs == 0);
        if (main_inputs > 1 || (main_inputs == 1 && !inputs.front().main)) {
            return fail(plugin_error("VST3 multiple input buses not supported"));
        }
        // Widths are reduced to mono or stereo: a request for 6 outputs becomes 2 and one for 0
        // becomes 1. The input may be 0, which means the arrangement is not negotiated and the
        // plug-in keeps its own.
        const std::size_t wanted_output = requested_outputs <= 1 ? 1 : 2;
        const std::size_t wanted_input = (requested_inputs == 0 || !uses_first_input) ? 0 : (requested_inputs == 1 ? 1 : 2);

        bool accepted = false;
        SpeakerArrangement in_arrangement = arrangement_for(wanted_input);
        SpeakerArrangement out_arrangement = arrangement_for(wanted_output);
        if (wanted_input > 0) {
            // Every bus is named, as the interface asks; only the main ones change.
            std::vector<SpeakerArrangement> in_arrangements = own_arrangements(kInput, inputs);
            std::vector<SpeakerArrangement> out_arrangements = own_arrangements(kOutput, outputs);
            // Reads the two arrangements by reference, so the second call proposes the changed
            // pair. Both lists have a front: outputs were checked above, and a wanted input
            // implies an input bus.
            const auto arrange = [&] {
                in_arrangements.front() = in_arrangement;
                out_arrangements.front() = out_arrangement;
                return instance.audio_processor_->setBusArrangements(
                    in_arrangements.data(), static_cast<std::int32_t>(in_arrangements.size()), out_arrangements.data(),
                    static_cast<std::int32_t>(out_arrangements.size()));
            };
            tresult result = arrange();
            if (result != kResultOk) {
                // The one retry flips both sides together: mono in and out becomes stereo in and
                // out, and the reverse. If that fails too, the load goes on with the widths the
                // buses reported.
                in_arrangement = in_arrangement == speaker::kMono ? speaker::kStereo : speaker::kMono;
                out_arrangement = out_arrangement == speaker::kMono ? speaker::kStereo : speaker::kMono;
                result = arrange();
            }
            if (result == kResultOk) {
                log->info("VST3 bus arrangement result: {}", result);
                accepted = true;
            } else {
                log->warn("VST3 setBusArrangements failed: {} (continuing with defaults)", result);
            }
        }
        component.activateBus(kAudio, kOutput, 0, 1);
        if (wanted_input > 0) component.activateBus(kAudio, kInput, 0, 1);
        if (component.getBusCount(kEvent, kInput) > 0) component.activateBus(kEvent, kInput, 0, 1);
        // A plug-in may start with its auxiliary buses active (or activate
        // them with an arrangement); they get no audio from this host.
        for (std::size_t index = 1; index < inputs.size(); ++index) {
            component.activateBus(kAudio, kInput, static_cast<std::int32_t>(index), 0);
        }
        for (std::size_t index = 1; index < outputs.size(); ++index) {
            component.activateBus(kAudio, kOutput, static_cast<std::int32_t>(index), 0);
        }

        const auto usable_width = [](std::int32_t channels) { return channels == 1 || channels == 2; };
        // A reported width of 1 or 2 is taken over the wanted one; a bus reporting 6 channels, or
        // nothing, falls back to the wanted width. These numbers size the buffers and the bus
        // records passed in `process`.
        instance.output_channels_ = usable_width(outputs.front().channels) ? static_cast<std::size_t>(outputs.front().channels)
                                                                            : wanted_output;
        instance.input_channels_ = uses_first_input && usable_width(inputs.front().channels)
                                       ? static_cast<std::size_t>(inputs.front().channels)
                                       : (uses_first_input ? wanted_input : 0);
        // The bus widths were read before the arrangement was negotiated and may no longer hold,
        // so an accepted arrangement overrides them.
        if (accepted) {
            instance.output_channels_ = out_arrangement == speaker::kMono ? 1 : 2;
            instance.input_channels_ = uses_first_input ? (in_arrangement == speaker::kMono ? 1 : 2) : 0;
        }
        return {};
    }

    // The arrangement each bus has now, for the buses the host leaves as they are.
    std::vector<SpeakerArrangement> own_arrangements(BusDirection direction, const std::vector<AudioBus>& buses) {
        // The result has one entry per bus in index order, because setBusArrangements pairs
        // entries with buses by position. A bus that does not tell its arrangement gets one from
        // its channel count, and stereo when that is unknown.
        std::vector<SpeakerArrangement> arrangements;
        for (std::size_t index = 0; index < buses.size(); ++index) {
            SpeakerArrangement own = 0;
            if (instance.audio_processor_->getBusArrangement(direction, static_cast<std::int32_t>(index), own) != kResultOk) {
                own = arrangement_for(buses[index].channels > 0 ? static_cast<std::size_t>(buses[index].channels) : 2);
            }
            arrangements.push_back(own);
        }
        return arrangements;
    }

    // Set up first, then activate, then start processing: the order the
    // interfaces require (activating first is a fault some plug-ins do not forgive).
    Result<void> start(double sample_rate, std::size_t max_block) {
        // `max_block` is the largest block the plug-in prepares for, so callers of `process` must
        // not pass more frames than this.
        ProcessSetup setup{kRealtime, kSample32, static_cast<std::int32_t>(max_block), sample_rate};
        if (instance.audio_processor_->setupProcessing(setup) != kResultOk) {
            return fail(plugin_error("VST3 setupProcessing failed"));
        }
        log->info("VST3 setupProcessing ok");
        const tresult activated = instance.component_->setActive(1);
        log->info("VST3 setActive -> {}", activated);
        // Set whatever setActive returned, so that `stop` deactivates the component after a
        // failure in the next step as well.
        instance.active_ = true;
        if (instance.audio_processor_->setProcessing(1) != kResultOk) {
            return fail(plugin_error("VST3 setProcessing failed"));
        }
        instance.processing_ = true;
        log->info("VST3 setProcessing ok");
        return {};
    }
};

Result<std::unique_ptr<Vst3Instance>> Vst3Instance::load(std::string_view path, double sample_rate,
                                                         std::size_t max_block, std::size_t output_channels,
                                                         std::size_t input_channels) {
    auto binary = resolve_vst3_binary(path);
    if (!binary) return fail(binary.error());
    auto log = log_target(kLogVst3);
    log->info("VST3 loading: {}", path);
    log_resolved_module(kLogVst3, "VST3", *binary);

    std::unique_ptr<Vst3Instance> instance(new Vst3Instance());
    instance->label_ = std::string(path);
    Vst3Loader loader{*instance, {}, log};
    if (auto entered = enter_module(*binary, loader.module, AppError::Kind::Plugin, true); !entered) {
        return fail(entered.error());
    }
    log->info("VST3 factory ok");
    // From here the instance owns the module: a failure below releases
    // everything through its destructor, the module last.
    auto hand_over_module = [&] {
        // Moves the module and its exit function together; the exit pointer is cleared in the
        // loader so that only the instance calls it.
        instance->module_ = std::move(loader.module.library);
        instance->module_exit_ = std::exchange(loader.module.exit, nullptr);
    };
    // The loader's factory reference goes first, then the module moves to the instance, and only
    // then is the instance destroyed. That way the component and controller are released before
    // the module exits. The message is copied into the result after the cleanup.
    auto failed = [&](const std::string& error) -> Result<std::unique_ptr<Vst3Instance>> {
        loader.module.factory.reset();
        hand_over_module();
        instance.reset();
        return fail(error);
    };
    // The order matters from here: the controller must exist before it can be connected, mapped or
    // given a handler, and the buses are arranged through the audio processor before `start`
    // activates the component.
    if (auto created = loader.create_component(); !created) return failed(created.error());
    loader.obtain_controller();
    loader.connect_and_sync();
    loader.map_midi_controllers();
    loader.install_handler();
    instance->audio_processor_ = instance->component_.query<IAudioProcessor>();
    if (!instance->audio_processor_) return failed(AppError{AppError::Kind::Other, "VST3 has no audio processor"}.display());
    log->info("VST3 audio processor ok");
    if (auto buses = loader.set_up_buses(output_channels, input_channels); !buses) return failed(buses.error());
    if (auto started = loader.start(sample_rate, max_block); !started) return failed(started.error());

    instance->event_list_ = make_com<HostEventList>();
    instance->input_changes_ = make_com<HostParameterChanges>(std::span<const ParamEdit>{});
    ParameterScan scan = scan_parameters(instance->edit_controller_.get());
    // Room for a report from every parameter a user sees and every meter,
    // and for the few a plug-in keeps for itself (latency, say).
    instance->output_changes_ = HostParameterChanges::for_plugin_output(
        scan.listed.size() + scan.read_only + kPluginOwnReports, kReportedPointsPerParameter);
    instance->parameters_ = std::move(scan.listed);
    instance->known_param_ids_ = std::move(scan.ids);
    // Queues for a block that edits every parameter a user sees and takes
    // the resets of a start, made here rather than in that block.
    instance->input_changes_->make_queues(instance->parameters_.size() + kResetControllerEdits);
    // Buffers are sized for the largest block and the two work lists reserved now, so that
    // `process` has room for its usual load without growing them on the audio thread.
    instance->input_.prepare(instance->input_channels_, max_block);
    instance->output_.prepare(instance->output_channels_, max_block);
    instance->block_edits_.reserve(instance->pending_edits_->most_per_drain());
    instance->block_events_.reserve(HostEventList::kReservedEvents);
    // After this, the instance alone decides when the module exits and unloads.
    loader.module.factory.reset();
    hand_over_module();
    return instance;
}

// Reverses `start`: processing ends before the component is deactivated. The flags turn a second
// call into nothing, which matters because `prepare_unload` and the destructor both come here.
void Vst3Instance::stop() {
    if (audio_processor_ && processing_) audio_processor_->setProcessing(0);
    processing_ = false;
    if (component_ && active_) component_->setActive(0);
    active_ = false;
}

void Vst3Instance::prepare_unload() {
    log_target(kLogVst3)->info("VST3 unload prepare: {}", label_);
    stop();
}

// Also runs for a load that failed halfway, so each step tests that its object was made. The
// sequence is stop, disconnect, terminate, release, exit, unload.
Vst3Instance::~Vst3Instance() {
    if (!label_.empty() && component_) log_target(kLogVst3)->info("VST3 unload drop: {}", label_);
    stop();
    // Undo the wiring before the objects go: each side forgets its peer.
    if (component_connection_ && bridge_to_controller_) component_connection_->disconnect(bridge_to_controller_.get());
    if (controller_connection_ && bridge_to_component_) controller_connection_->disconnect(bridge_to_component_.get());
    if (bridge_to_controller_) bridge_to_controller_->disconnect(nullptr);
    if (bridge_to_component_) bridge_to_component_->disconnect(nullptr);
    // The controller is terminated before the component, and only when it is a separate object;
    // otherwise the call below would terminate the same object twice.
    if (edit_controller_ && separate_controller_) edit_controller_->terminate();
    if (component_ && component_initialized_) component_->terminate();
    // References are dropped by hand because members are destroyed only after this body, when the
    // module is already closed, and releasing a plug-in object runs code inside that module.
    output_changes_.reset();
    input_changes_.reset();
    event_list_.reset();
    bridge_to_component_.reset();
    bridge_to_controller_.reset();
    controller_connection_.reset();
    component_connection_.reset();
    component_handler_.reset();
    edit_controller_.reset();
    audio_processor_.reset();
    component_.reset();
    host_application_.reset();
    if (module_exit_) module_exit_();
    if (module_) module_->close();
}

// ---- parameters ----

void Vst3Instance::set_param(std::uint32_t id, double normalized) {
    // Only ids the plug-in has, and only values it can take, reach it.
    if (!known_param_ids_.contains(id) || std::isnan(normalized)) return;
    // A value of 1.5 is sent as 1.0. NaN had to be refused above, because clamp would let it
    // through unchanged.
    const double value = std::clamp(normalized, 0.0, 1.0);
    // Does not wait for the cell, as this also runs inside `process` for MIDI controllers. When
    // the cell is busy only the note of the last edit is lost; the controller and the queue still
    // get the value.
    if (auto cell = last_edit_->try_lock()) *cell = ParamEdit{id, value};
    if (edit_controller_) edit_controller_->setParamNormalized(id, value);
    // The queue is how the value reaches the processor, at the next block; the controller call
    // above does not do that.
    pending_edits_->push(id, value);
}

// Asks the controller each time instead of keeping a copy, and does not check the id against the
// known ones.
std::optional<double> Vst3Instance::param_value(std::uint32_t id) const {
    if (!edit_controller_) return std::nullopt;
    return edit_controller_->getParamNormalized(id);
}

std::vector<PluginParamInfo> Vst3Instance::list_params() { return parameters_; }

// Takes the edit out of the cell. An empty result means either no edit or a busy cell; in the
// second case the edit stays for a later call.
std::optional<ParamEdit> Vst3Instance::take_gui_edit() {
    auto cell = last_edit_->try_lock();
    if (!cell) return std::nullopt;
    return std::exchange(*cell, std::nullopt);
}

std::optional<ReportedParamEdit> Vst3Instance::take_reported_edit() {
    const std::optional<ParamEdit> edit = take_gui_edit();
    if (!edit) return std::nullopt;
    return ReportedParamEdit{edit->id, edit->value};
}

// Like `take_gui_edit`, but leaves the edit in place for whoever takes it later.
std::optional<ParamEdit> Vst3Instance::peek_gui_edit() {
    auto cell = last_edit_->try_lock();
    if (!cell) return std::nullopt;
    return *cell;
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> Vst3Instance::param_midi_cc(std::uint32_t id) const {
    const auto found = cc_assignments_.find(id);
    if (found == cc_assignments_.end()) return std::nullopt;
    return found->second;
}

// ---- state ----

// A save the plug-in reports as failed is no state, whatever it wrote before
// failing: storing it would replace a good state with a broken one. Without
// the component's state nothing is saved; a failed controller loses only its
// own blob.
std::pair<StateBlob, StateBlob> Vst3Instance::save_state() {
    // The pair holds the component's bytes first and the controller's second, the order in which
    // `set_state_now` takes them. A failed component save leaves both empty.
    auto component_stream = make_com<MemoryStream>();
    if (const tresult saved = component_->getState(component_stream.get()); saved != kResultOk) {
        log_target(kLogVst3)->warn("VST3 component getState failed ({}): nothing saved for {}", saved, label_);
        return {};
    }
    StateBlob controller_bytes;
    if (edit_controller_) {
        auto controller_stream = make_com<MemoryStream>();
        if (const tresult saved = edit_controller_->getState(controller_stream.get()); saved == kResultOk) {
            controller_bytes = controller_stream->bytes();
        } else {
            log_target(kLogVst3)->warn("VST3 controller getState failed ({}): no controller state for {}", saved, label_);
        }
    }
    return {component_stream->bytes(), std::move(controller_bytes)};
}

// A missing or empty blob leaves its side untouched. The component's state goes in first and is
// shown to the controller, then the controller's own blob is applied on top of it.
void Vst3Instance::set_state_now(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller) {
    if (component && !component->empty()) {
        // Edits queued before the state would otherwise reach the processor
        // after it, at the next block, and undo part of it.
        pending_edits_->discard();
        auto stream = make_com<MemoryStream>(*component);
        component_->setState(stream.get());
        if (edit_controller_) {
            // setState has read through the stream, so it is rewound before the controller reads
            // the same bytes.
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            edit_controller_->setComponentState(stream.get());
        }
    }
    if (controller && !controller->empty() && edit_controller_) {
        auto stream = make_com<MemoryStream>(*controller);
        edit_controller_->setState(stream.get());
    }
}

Result<void> Vst3Instance::load_state(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller) {
    set_state_now(component, controller);
    return {};
}

Result<void> Vst3Instance::restore_state(const std::optional<StateBlob>& component,
                                         const std::optional<StateBlob>& controller) {
    // Processing is paused around the change, unlike in `load_state`. `processing_` is not
    // touched, as the plug-in is processing again at the end; this expects an instance that has
    // not been stopped.
    audio_processor_->setProcessing(0);
    set_state_now(component, controller);
    audio_processor_->setProcessing(1);
    return {};
}

// ---- processing ----

ProcessStatus Vst3Instance::process_instrument(std::span<float> output, std::size_t channels,
                                               std::span<const MidiEvent> events, const BlockTransport& transport) {
    // A null input tells `process` that there is no input bus at all, which differs from an input
    // that is too short.
    return process(nullptr, output, channels, events, transport);
}

ProcessStatus Vst3Instance::process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                           std::span<const MidiEvent> events, const BlockTransport& transport) {
    return process(&input, output, channels, events, transport);
}

ProcessStatus Vst3Instance::process(const std::span<const float>* input, std::span<float> output, std::size_t channels,
                                    std::span<const MidiEvent> events, const BlockTransport& transport) {
    if (channels == 0) return ProcessStatus::Ok;
    // `output` is interleaved, so 1024 samples on 2 channels are 512 frames. A remainder that does
    // not fill a frame is not counted.
    const std::size_t frames = output.size() / channels;
    if (frames == 0) return ProcessStatus::Ok;
    if (input) {
        if (input->size() < channels * frames) return ProcessStatus::InputTooSmall;
        // An effect without a usable input passes the audio through and the plug-in is not called.
        // Events are ignored on this path, and queued edits stay in the queue.
        if (input_channels_ == 0) {
            std::copy_n(input->begin(), channels * frames, output.begin());
            return ProcessStatus::Ok;
        }
    }
    // The plug-in's width may differ from `channels`, so the planar buffers use its own count, and
    // the interleaving helpers are given both. This comes before the bus records below, which take
    // the buffers' pointers.
    output_.prepare(output_channels_, frames);
    if (input) {
        input_.prepare(input_channels_, frames);
        deinterleave_input(*input, channels, frames, input_);
    }

    block_events_.clear();
    for (const MidiEvent& event : events) {
        if (event.kind == MidiEvent::Kind::ControlChange) {
            const std::size_t slot = std::size_t{event.channel} * kMidiControllers + event.controller();
            // The range tests come before the table lookup and guard it, since an out-of-range
            // channel or controller would give a slot outside the table. A controller the plug-in
            // has not mapped is dropped.
            if (event.channel < kMidiChannels && event.controller() < kMidiControllers && cc_targets_[slot]) {
                // Controller value 64 becomes about 0.504. The edit joins the queue that is
                // drained further down, so it takes effect in this same block, though without the
                // event's offset within the block.
                set_param(*cc_targets_[slot], std::clamp(static_cast<double>(event.value()) / 127.0, 0.0, 1.0));
            }
            continue;
        }
        if (auto converted = to_vst3_event(event)) block_events_.push_back(*converted);
    }
    event_list_->replace_events(block_events_);

    block_param_change_count_.store(0, std::memory_order_relaxed);
    block_edits_.clear();
    // Drained after the event loop, so edits made by this block's controllers are included with
    // those queued since the last block.
    pending_edits_->drain([&](const ParamEdit& edit) { block_edits_.push_back(edit); });
    block_param_change_count_.store(block_edits_.size(), std::memory_order_relaxed);
    input_changes_->replace_edits(block_edits_);
    // What the plug-in reported last block is gone; nothing reads it.
    output_changes_->replace_edits({});

    ProcessContext context = vst3_process_context(transport);
    // The bus records, like `data` and `context`, live on the stack, so the pointers to them are
    // valid only during the process call.
    AudioBusBuffers input_bus{};
    AudioBusBuffers output_bus{};
    output_bus.num_channels = static_cast<std::int32_t>(output_channels_);
    output_bus.channel_buffers32 = output_.pointers.data();
    ProcessData data{};
    data.process_mode = kRealtime;
    data.symbolic_sample_size = kSample32;
    data.num_samples = static_cast<std::int32_t>(frames);
    // Without an input the input count stays 0 and the pointer null from the zeroed `data`, which
    // is how an instrument is run.
    if (input) {
        input_bus.num_channels = static_cast<std::int32_t>(input_channels_);
        input_bus.channel_buffers32 = input_.pointers.data();
        data.num_inputs = 1;
        data.inputs = &input_bus;
    }
    data.num_outputs = 1;
    data.outputs = &output_bus;
    // A block without edits passes no list at all, so the plug-in has no empty one to walk.
    data.input_parameter_changes = block_edits_.empty() ? nullptr : input_changes_.get();
    // A list that takes the plug-in's reports: plug-ins with meters complain
    // on every block when there is none or it refuses them.
    data.output_parameter_changes = output_changes_.get();
    data.input_events = event_list_.get();
    data.process_context = &context;
    // After a failure nothing is interleaved, so `output` keeps what the caller had in it and the
    // caller must decide what to play.
    if (audio_processor_->process(data) != kResultOk) return ProcessStatus::Failed;
    interleave_output(output_, output, channels, frames);
    return ProcessStatus::Ok;
}

// ---- scan ----

Result<std::vector<PluginParamInfo>> scan_vst3_parameters(std::string_view path) {
    auto binary = resolve_vst3_binary(path);
    if (!binary) return fail(binary.error());
    // Declared before the component and controller pointers, so it is destroyed after them and the
    // module unloads last, on early returns too.
    EnteredModule module;
    if (auto entered = enter_module(*binary, module, AppError::Kind::Other, false); !entered) return fail(entered.error());
    IPluginFactory* factory = module.factory.get();
    std::vector<PluginParamInfo> parameters;
    const std::int32_t count = factory->countClasses();
    // Ends at the first audio class that yields a listed parameter. Each class is tried in three
    // ways: its separate controller, the component's own controller interface, and a controller
    // created under the component's class id.
    for (std::int32_t index = 0; index < count && parameters.empty(); ++index) {
        PClassInfo info;
        if (!is_audio_module(factory, index, info)) continue;
        auto component = create_instance<IComponent>(factory, info.cid, kIComponentIid);
        if (!component) continue;
        auto host = shared_host_application();
        component->initialize(host->unknown());
        TUID controller_id{};
        if (component->getControllerClassId(controller_id) == kResultOk) {
            if (auto controller = create_instance<IEditController>(factory, controller_id, kIEditControllerIid)) {
                controller->initialize(host->unknown());
                parameters = scan_parameters(controller.get()).listed;
                // The list holds copies of the titles and values, so it remains valid after the
                // controller is terminated and released.
                controller->terminate();
            }
        }
        if (parameters.empty()) {
            // Asked before the component is terminated. This controller is the component itself,
            // so it gets no initialize or terminate of its own.
            if (auto own = component.query<IEditController>()) parameters = scan_parameters(own.get()).listed;
        }
        component->terminate();
        if (parameters.empty()) {
            if (auto controller = create_instance<IEditController>(factory, info.cid, kIEditControllerIid)) {
                controller->initialize(host->unknown());
                parameters = scan_parameters(controller.get()).listed;
                controller->terminate();
            }
        }
    }
    // A plug-in with only hidden or untitled parameters ends here as well, although `load` would
    // accept it.
    if (parameters.empty()) return fail(plugin_error("No parameters found"));
    return parameters;
}

}  // namespace velmora
