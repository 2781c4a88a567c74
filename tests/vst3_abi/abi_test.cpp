// Our VST3 declarations against travesty, an independent set of C
// declarations of the same binary interface: record layouts, interface ids,
// result codes, and the position and calling form of every method.
//
// Method positions are checked by calling: a recorder implements an
// interface from our declarations, and the test calls each method through
// travesty's table of function pointers, the way a C plug-in would. The
// recorder notes which method ran and with which arguments, and returns a
// marker that the caller must receive.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/plugins/vst3/abi.h"
#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/view.h"

namespace {

using namespace velmora::vst3;

// ---- records ----

#define SAME_RECORD(Ours, Theirs)                                            \
    static_assert(sizeof(Ours) == sizeof(Theirs), #Ours " size differs");    \
    static_assert(alignof(Ours) == alignof(Theirs), #Ours " alignment differs")
// Equal record sizes would not reveal two swapped fields of the same width, so each field is also
// pinned by its offset and its size. Types are not compared: a signed and an unsigned 32-bit field
// at the same offset pass. A field added to both records needs a line of its own below, since
// nothing lists the fields automatically.
#define SAME_FIELD(Ours, ours, Theirs, theirs)                                                  \
    static_assert(offsetof(Ours, ours) == offsetof(Theirs, theirs), #Ours "::" #ours " offset"); \
    static_assert(sizeof(Ours::ours) == sizeof(Theirs::theirs), #Ours "::" #ours " size")

// These checks run while compiling, so a layout that drifts stops the build before a test can run.
// Both sides must be compiled for the same target, because pointer sizes and padding depend on it.
SAME_RECORD(PFactoryInfo, v3_factory_info);
SAME_FIELD(PFactoryInfo, vendor, v3_factory_info, vendor);
SAME_FIELD(PFactoryInfo, url, v3_factory_info, url);
SAME_FIELD(PFactoryInfo, email, v3_factory_info, email);
SAME_FIELD(PFactoryInfo, flags, v3_factory_info, flags);

SAME_RECORD(PClassInfo, v3_class_info);
// The two sets often name a field differently, as with cid and class_id here. That does no harm,
// since a plug-in reads memory by position and never by name.
SAME_FIELD(PClassInfo, cid, v3_class_info, class_id);
SAME_FIELD(PClassInfo, cardinality, v3_class_info, cardinality);
SAME_FIELD(PClassInfo, category, v3_class_info, category);
SAME_FIELD(PClassInfo, name, v3_class_info, name);

SAME_RECORD(PClassInfo2, v3_class_info_2);
SAME_FIELD(PClassInfo2, cid, v3_class_info_2, class_id);
SAME_FIELD(PClassInfo2, cardinality, v3_class_info_2, cardinality);
SAME_FIELD(PClassInfo2, category, v3_class_info_2, category);
SAME_FIELD(PClassInfo2, name, v3_class_info_2, name);
SAME_FIELD(PClassInfo2, class_flags, v3_class_info_2, class_flags);
SAME_FIELD(PClassInfo2, sub_categories, v3_class_info_2, sub_categories);
SAME_FIELD(PClassInfo2, vendor, v3_class_info_2, vendor);
SAME_FIELD(PClassInfo2, version, v3_class_info_2, version);
SAME_FIELD(PClassInfo2, sdk_version, v3_class_info_2, sdk_version);

// The size half of the field check matters most here: text declared with 8-bit characters instead
// of 16-bit ones would take half the bytes for the same length and shift whatever follows it.
SAME_RECORD(PClassInfoW, v3_class_info_3);
SAME_FIELD(PClassInfoW, cid, v3_class_info_3, class_id);
SAME_FIELD(PClassInfoW, cardinality, v3_class_info_3, cardinality);
SAME_FIELD(PClassInfoW, category, v3_class_info_3, category);
SAME_FIELD(PClassInfoW, name, v3_class_info_3, name);
SAME_FIELD(PClassInfoW, class_flags, v3_class_info_3, class_flags);
SAME_FIELD(PClassInfoW, sub_categories, v3_class_info_3, sub_categories);
SAME_FIELD(PClassInfoW, vendor, v3_class_info_3, vendor);
SAME_FIELD(PClassInfoW, version, v3_class_info_3, version);
SAME_FIELD(PClassInfoW, sdk_version, v3_class_info_3, sdk_version);

SAME_RECORD(BusInfo, v3_bus_info);
SAME_FIELD(BusInfo, media_type, v3_bus_info, media_type);
SAME_FIELD(BusInfo, direction, v3_bus_info, direction);
SAME_FIELD(BusInfo, channel_count, v3_bus_info, channel_count);
SAME_FIELD(BusInfo, name, v3_bus_info, bus_name);
SAME_FIELD(BusInfo, bus_type, v3_bus_info, bus_type);
SAME_FIELD(BusInfo, flags, v3_bus_info, flags);

SAME_RECORD(RoutingInfo, v3_routing_info);
SAME_FIELD(RoutingInfo, media_type, v3_routing_info, media_type);
SAME_FIELD(RoutingInfo, bus_index, v3_routing_info, bus_idx);
SAME_FIELD(RoutingInfo, channel, v3_routing_info, channel);

// A worked layout: the id takes 4 bytes and each of the three 128-character UTF-16 texts takes
// 256, so step_count sits at 4 + 3 x 256 = 772 and the double after it at 776, which is already a
// multiple of 8 and needs no padding.
SAME_RECORD(ParameterInfo, v3_param_info);
SAME_FIELD(ParameterInfo, id, v3_param_info, param_id);
SAME_FIELD(ParameterInfo, title, v3_param_info, title);
SAME_FIELD(ParameterInfo, short_title, v3_param_info, short_title);
SAME_FIELD(ParameterInfo, units, v3_param_info, units);
SAME_FIELD(ParameterInfo, step_count, v3_param_info, step_count);
SAME_FIELD(ParameterInfo, default_normalized_value, v3_param_info, default_normalised_value);
SAME_FIELD(ParameterInfo, unit_id, v3_param_info, unit_id);
SAME_FIELD(ParameterInfo, flags, v3_param_info, flags);

SAME_RECORD(ProcessSetup, v3_process_setup);
SAME_FIELD(ProcessSetup, process_mode, v3_process_setup, process_mode);
SAME_FIELD(ProcessSetup, symbolic_sample_size, v3_process_setup, symbolic_sample_size);
SAME_FIELD(ProcessSetup, max_samples_per_block, v3_process_setup, max_block_size);
SAME_FIELD(ProcessSetup, sample_rate, v3_process_setup, sample_rate);

// In the published record the 32-bit and 64-bit channel pointers are alternatives that share one
// place, and the sample size agreed for processing says which one holds. Checking both against
// their counterparts keeps either reading correct.
SAME_RECORD(AudioBusBuffers, v3_audio_bus_buffers);
SAME_FIELD(AudioBusBuffers, num_channels, v3_audio_bus_buffers, num_channels);
SAME_FIELD(AudioBusBuffers, silence_flags, v3_audio_bus_buffers, channel_silence_bitset);
SAME_FIELD(AudioBusBuffers, channel_buffers32, v3_audio_bus_buffers, channel_buffers_32);
SAME_FIELD(AudioBusBuffers, channel_buffers64, v3_audio_bus_buffers, channel_buffers_64);

// All the buffers and interfaces hang off this record as pointers, and a pointer has the same size
// whatever it points to. These lines therefore prove only where the pointers are; what lies behind
// them is covered by the bus, context and method checks elsewhere in the file.
SAME_RECORD(ProcessData, v3_process_data);
SAME_FIELD(ProcessData, process_mode, v3_process_data, process_mode);
SAME_FIELD(ProcessData, symbolic_sample_size, v3_process_data, symbolic_sample_size);
SAME_FIELD(ProcessData, num_samples, v3_process_data, nframes);
SAME_FIELD(ProcessData, num_inputs, v3_process_data, num_input_buses);
SAME_FIELD(ProcessData, num_outputs, v3_process_data, num_output_buses);
SAME_FIELD(ProcessData, inputs, v3_process_data, inputs);
SAME_FIELD(ProcessData, outputs, v3_process_data, outputs);
SAME_FIELD(ProcessData, input_parameter_changes, v3_process_data, input_params);
SAME_FIELD(ProcessData, output_parameter_changes, v3_process_data, output_params);
SAME_FIELD(ProcessData, input_events, v3_process_data, input_events);
SAME_FIELD(ProcessData, output_events, v3_process_data, output_events);
SAME_FIELD(ProcessData, process_context, v3_process_data, ctx);

// Chord and FrameRate sit inside ProcessContext by value, so a wrong size in either would move the
// fields that follow it there. Checked on their own as well, they make a failure point at the
// record that is really wrong.
SAME_RECORD(Chord, v3_chord);
SAME_FIELD(Chord, key_note, v3_chord, key_note);
SAME_FIELD(Chord, root_note, v3_chord, root_note);
SAME_FIELD(Chord, chord_mask, v3_chord, chord_mask);
SAME_RECORD(FrameRate, v3_frame_rate);
SAME_FIELD(FrameRate, frames_per_second, v3_frame_rate, fps);
SAME_FIELD(FrameRate, flags, v3_frame_rate, flags);

SAME_RECORD(ProcessContext, v3_process_context);
SAME_FIELD(ProcessContext, state, v3_process_context, state);
SAME_FIELD(ProcessContext, sample_rate, v3_process_context, sample_rate);
SAME_FIELD(ProcessContext, project_time_samples, v3_process_context, project_time_in_samples);
SAME_FIELD(ProcessContext, system_time, v3_process_context, system_time_ns);
// The field names are given as each side spells them; the offsets decide whether they mean the
// same field.
SAME_FIELD(ProcessContext, continous_time_samples, v3_process_context, continuous_time_in_samples);
SAME_FIELD(ProcessContext, project_time_music, v3_process_context, project_time_quarters);
SAME_FIELD(ProcessContext, bar_position_music, v3_process_context, bar_position_quarters);
SAME_FIELD(ProcessContext, cycle_start_music, v3_process_context, cycle_start_quarters);
SAME_FIELD(ProcessContext, cycle_end_music, v3_process_context, cycle_end_quarters);
SAME_FIELD(ProcessContext, tempo, v3_process_context, bpm);
SAME_FIELD(ProcessContext, time_sig_numerator, v3_process_context, time_sig_numerator);
SAME_FIELD(ProcessContext, time_sig_denominator, v3_process_context, time_sig_denom);
SAME_FIELD(ProcessContext, chord, v3_process_context, chord);
SAME_FIELD(ProcessContext, smpte_offset_subframes, v3_process_context, smpte_offset_subframes);
SAME_FIELD(ProcessContext, frame_rate, v3_process_context, frame_rate);
SAME_FIELD(ProcessContext, samples_to_next_clock, v3_process_context, samples_to_next_clock);

// Two sets of declarations could share a mistake, such as a union without its largest member, so
// the size is also held against a plain number. On a 64-bit target the common head takes 24 bytes
// with padding, leaving 24 for the union, while a note-on needs just 20 of them.
static_assert(sizeof(Event) == 48, "the published event record is 48 bytes");
SAME_RECORD(Event, v3_event);
SAME_FIELD(Event, bus_index, v3_event, bus_index);
SAME_FIELD(Event, sample_offset, v3_event, sample_offset);
SAME_FIELD(Event, ppq_position, v3_event, ppq_position);
SAME_FIELD(Event, flags, v3_event, flags);
SAME_FIELD(Event, type, v3_event, type);
// For these union members the position is enough here, because their sizes and fields are compared
// as records of their own further down.
static_assert(offsetof(Event, note_on) == offsetof(v3_event, note_on));
static_assert(offsetof(Event, note_off) == offsetof(v3_event, note_off));
static_assert(offsetof(Event, data) == offsetof(v3_event, data));

SAME_RECORD(NoteOnEvent, v3_event_note_on);
SAME_FIELD(NoteOnEvent, channel, v3_event_note_on, channel);
SAME_FIELD(NoteOnEvent, pitch, v3_event_note_on, pitch);
SAME_FIELD(NoteOnEvent, tuning, v3_event_note_on, tuning);
SAME_FIELD(NoteOnEvent, velocity, v3_event_note_on, velocity);
SAME_FIELD(NoteOnEvent, length, v3_event_note_on, length);
SAME_FIELD(NoteOnEvent, note_id, v3_event_note_on, note_id);

// A note-off is not a shortened note-on: velocity comes straight after pitch, tuning moves to the
// end and there is no length. Code that filled one record through the other's type would put
// values in the wrong fields.
SAME_RECORD(NoteOffEvent, v3_event_note_off);
SAME_FIELD(NoteOffEvent, channel, v3_event_note_off, channel);
SAME_FIELD(NoteOffEvent, pitch, v3_event_note_off, pitch);
SAME_FIELD(NoteOffEvent, velocity, v3_event_note_off, velocity);
SAME_FIELD(NoteOffEvent, note_id, v3_event_note_off, note_id);
SAME_FIELD(NoteOffEvent, tuning, v3_event_note_off, tuning);

SAME_RECORD(DataEvent, v3_event_data);
SAME_FIELD(DataEvent, size, v3_event_data, size);
SAME_FIELD(DataEvent, type, v3_event_data, type);
SAME_FIELD(DataEvent, bytes, v3_event_data, bytes);

// Four fields of equal size make this the plainest case for the offset check: with top and right
// exchanged the record would still have the right size and alignment.
SAME_RECORD(ViewRect, v3_view_rect);
SAME_FIELD(ViewRect, left, v3_view_rect, left);
SAME_FIELD(ViewRect, top, v3_view_rect, top);
SAME_FIELD(ViewRect, right, v3_view_rect, right);
SAME_FIELD(ViewRect, bottom, v3_view_rect, bottom);

#undef SAME_RECORD
#undef SAME_FIELD

// ---- constants ----

static_assert(kNoInterface == V3_NO_INTERFACE && kResultOk == V3_OK && kResultTrue == V3_TRUE &&
              kResultFalse == V3_FALSE && kInvalidArgument == V3_INVALID_ARG && kNotImplemented == V3_NOT_IMPLEMENTED &&
              kInternalError == V3_INTERNAL_ERR && kNotInitialized == V3_NOT_INITIALIZED && kOutOfMemory == V3_NOMEM);

// Enumerators of unrelated enum types, compared as numbers.
template <class A, class B>
constexpr bool same_value(A ours, B theirs) {
    // Widening keeps the sign, so signedness counts: an unsigned 32-bit 4294967295 and a signed -1
    // are different here although their bits agree. The explicit cast also accepts scoped enums,
    // which do not convert to numbers by themselves.
    return static_cast<long long>(ours) == static_cast<long long>(theirs);
}

// These numbers travel as plain integers in the mode argument of seek, so no compiler would notice
// a host and a plug-in disagreeing about them.
static_assert(same_value(IBStream::kIBSeekSet, V3_SEEK_SET));
static_assert(same_value(IBStream::kIBSeekCur, V3_SEEK_CUR));
static_assert(same_value(IBStream::kIBSeekEnd, V3_SEEK_END));
// Media type and direction are passed side by side as integers in the bus calls, and both start
// from small values, so a wrong constant would select another existing bus rather than fail.
static_assert(same_value(kAudio, V3_AUDIO));
static_assert(same_value(kEvent, V3_EVENT));
static_assert(same_value(kInput, V3_INPUT));
static_assert(same_value(kOutput, V3_OUTPUT));
static_assert(same_value(kMain, V3_MAIN));
static_assert(same_value(kAux, V3_AUX));
static_assert(same_value(kSimple, V3_SIMPLE));
static_assert(same_value(kAdvanced, V3_ADVANCED));
static_assert(same_value(kOfflineProcessing, V3_OFFLINE_PROCESSING));
static_assert(same_value(kRealtime, V3_REALTIME));
static_assert(same_value(kPrefetch, V3_PREFETCH));
static_assert(same_value(kOffline, V3_OFFLINE));
static_assert(same_value(kSample32, V3_SAMPLE_32));
static_assert(same_value(kSample64, V3_SAMPLE_64));
static_assert(same_value(speaker::kMono, V3_SPEAKER_M));
// An arrangement is a set of speaker bits, not a channel count. Left is 1 and right is 2, so
// stereo is 1 | 2 = 3, and the number of channels is the number of bits set.
static_assert(same_value(speaker::kStereo, V3_SPEAKER_L | V3_SPEAKER_R));
// The type field of an event tells the reader which union member is filled in, so these values
// belong together with the offsets of note_on, note_off and data checked above.
static_assert(same_value(Event::kNoteOnEvent, V3_EVENT_NOTE_ON));
static_assert(same_value(Event::kNoteOffEvent, V3_EVENT_NOTE_OFF));
static_assert(same_value(Event::kDataEvent, V3_EVENT_DATA));
// Parameter flags are single bits that get combined in one field, so each is compared on its own;
// a comparison of combined values could hide two bits that were exchanged.
static_assert(same_value(ParameterInfo::kCanAutomate, V3_PARAM_CAN_AUTOMATE));
static_assert(same_value(ParameterInfo::kIsReadOnly, V3_PARAM_READ_ONLY));
static_assert(same_value(ParameterInfo::kIsWrapAround, V3_PARAM_WRAP_AROUND));
static_assert(same_value(ParameterInfo::kIsList, V3_PARAM_IS_LIST));
static_assert(same_value(ParameterInfo::kIsHidden, V3_PARAM_IS_HIDDEN));
static_assert(same_value(ParameterInfo::kIsProgramChange, V3_PARAM_PROGRAM_CHANGE));
static_assert(same_value(ParameterInfo::kIsBypass, V3_PARAM_IS_BYPASS));
// The first three bits describe what the transport is doing, while the ones from kSystemTimeValid
// on say which fields of ProcessContext hold a usable value. A wrong bit among the latter would
// make a plug-in ignore a good field or read an unset one.
static_assert(same_value(ProcessContext::kPlaying, V3_PROCESS_CTX_PLAYING));
static_assert(same_value(ProcessContext::kCycleActive, V3_PROCESS_CTX_CYCLE_ACTIVE));
static_assert(same_value(ProcessContext::kRecording, V3_PROCESS_CTX_RECORDING));
static_assert(same_value(ProcessContext::kSystemTimeValid, V3_PROCESS_CTX_SYSTEM_TIME_VALID));
static_assert(same_value(ProcessContext::kContTimeValid, V3_PROCESS_CTX_CONT_TIME_VALID));
static_assert(same_value(ProcessContext::kProjectTimeMusicValid, V3_PROCESS_CTX_PROJECT_TIME_VALID));
static_assert(same_value(ProcessContext::kBarPositionValid, V3_PROCESS_CTX_BAR_POSITION_VALID));
static_assert(same_value(ProcessContext::kCycleValid, V3_PROCESS_CTX_CYCLE_VALID));
static_assert(same_value(ProcessContext::kTempoValid, V3_PROCESS_CTX_TEMPO_VALID));
static_assert(same_value(ProcessContext::kTimeSigValid, V3_PROCESS_CTX_TIME_SIG_VALID));
static_assert(same_value(ProcessContext::kChordValid, V3_PROCESS_CTX_CHORD_VALID));
static_assert(same_value(ProcessContext::kSmpteValid, V3_PROCESS_CTX_SMPTE_VALID));
static_assert(same_value(ProcessContext::kClockValid, V3_PROCESS_CTX_NEXT_CLOCK_VALID));

// ---- interface ids ----

constexpr bool same_id(const InterfaceId& ours, const v3_tuid& theirs) {
    // A loop is used because memcmp cannot run in a constant expression. Elements are promoted to
    // int before they are compared, so both arrays need the same signedness: the byte 0xE8 is 232
    // when unsigned but -24 when signed, and the two would count as different.
    for (int i = 0; i < 16; ++i) {
        if (ours.bytes[i] != theirs[i]) return false;
    }
    return true;
}

// An id is the key by which queryInterface and createInstance are asked for an interface. One
// wrong byte breaks no call; the other side just answers that it has no such interface, which is
// hard to trace back at run time and is therefore settled here.
static_assert(same_id(kFUnknownIid, v3_funknown_iid));
static_assert(same_id(kIPluginBaseIid, v3_plugin_base_iid));
static_assert(same_id(kIBStreamIid, v3_bstream_iid));
// The three factory versions have separate ids although one object can serve them all, because a
// caller asks for the newest version it knows and falls back to an older one.
static_assert(same_id(kIPluginFactoryIid, v3_plugin_factory_iid));
static_assert(same_id(kIPluginFactory2Iid, v3_plugin_factory_2_iid));
static_assert(same_id(kIPluginFactory3Iid, v3_plugin_factory_3_iid));
static_assert(same_id(kIComponentIid, v3_component_iid));
static_assert(same_id(kIParamValueQueueIid, v3_param_value_queue_iid));
static_assert(same_id(kIParameterChangesIid, v3_param_changes_iid));
static_assert(same_id(kIEventListIid, v3_event_list_iid));
static_assert(same_id(kIAudioProcessorIid, v3_audio_processor_iid));
static_assert(same_id(kIComponentHandlerIid, v3_component_handler_iid));
static_assert(same_id(kIEditControllerIid, v3_edit_controller_iid));
static_assert(same_id(kIMidiMappingIid, v3_midi_mapping_iid));
static_assert(same_id(kIAttributeListIid, v3_attribute_list_iid));
static_assert(same_id(kIMessageIid, v3_message_iid));
static_assert(same_id(kIConnectionPointIid, v3_connection_point_iid));
static_assert(same_id(kIHostApplicationIid, v3_host_application_iid));
static_assert(same_id(kIPlugFrameIid, v3_plugin_frame_iid));
static_assert(same_id(kIPlugViewIid, v3_plugin_view_iid));
static_assert(same_id(kIRunLoopIid, v3_run_loop_iid));
static_assert(same_id(kIEventHandlerIid, v3_event_handler_iid));
static_assert(same_id(kITimerHandlerIid, v3_timer_handler_iid));

// The string_view makes this compare characters. Comparing two plain character pointers would
// compare their addresses instead.
static_assert(std::string_view(kPlatformTypeX11EmbedWindowID) == V3_VIEW_PLATFORM_TYPE_X11);
// travesty does not declare IPlugInterfaceSupport, so its id has no second
// source here.

// ---- calling through travesty's tables ----

template <class>
inline constexpr bool kUnsupportedArgument = false;

// Pointers (and the addresses of reference arguments) print as addresses and
// integers as signed values, so equivalent C and C++ types print alike.
template <class T>
void print_argument(std::ostringstream& out, const T& value) {
    // Without the cast a character pointer would print as text, reading memory until a zero byte,
    // and made-up addresses passed by the tests would then be dereferenced.
    if constexpr (std::is_pointer_v<T>) {
        out << ' ' << static_cast<const void*>(value);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        // Narrow types need the cast too: an 8-bit integer would print as a character. Widened, a
        // char16 argument of 65 on our side and the int 65 in the expected text both print as
        // "65".
        out << ' ' << static_cast<long long>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        // A stream prints six significant digits by default and drops a zero fraction, so 2.0
        // would look the same as the integer 2. The tests pass short fractional values such as
        // 0.25 or 3.5, which print exactly and cannot be mistaken for an integer argument.
        out << ' ' << static_cast<double>(value);
    } else {
        // The condition depends on T, so it is evaluated only when an argument of some other type
        // arrives, for instance a record passed by value, and then stops the build. A plain false
        // could be rejected even when this branch is not used.
        static_assert(kUnsupportedArgument<T>);
    }
}

// Arguments are taken by value so that arrays print as the pointers a call
// passes.
template <class... Args>
std::string describe(const char* method, Args... args) {
    // The text starts with the method's name and adds each argument after a space. A call with
    // index 3 and a pointer to 0x1000 typically becomes "getClassInfo 3 0x1000", so a wrong
    // method, a wrong value and a wrong order all show up as a difference in one string.
    std::ostringstream out;
    out << method;
    (print_argument(out, args), ...);
    return out.str();
}

// What every recorded method returns, so the caller can check the return
// travels back in the form it expects.
template <class R>
R marker() {
    // The pointer is made from a number and must never be dereferenced; it serves only to be
    // recognised. For a void method neither branch is compiled in, and the function returns
    // nothing.
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(std::uintptr_t{0x4200});
    } else if constexpr (!std::is_void_v<R>) {
        return static_cast<R>(42);
    }
}

// The counterpart of marker for the caller's side. R is the type travesty declares, which may
// differ from ours by name, so the value is recognised by its number and not by its type.
template <class R>
bool is_marker(R value) {
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<std::uintptr_t>(value) == 0x4200;
    } else {
        // Going through double lets one comparison serve signed, unsigned and floating-point
        // returns. A method declared with an integer return on one side and a floating one on the
        // other would normally use different registers and miss 42.
        return static_cast<double>(value) == 42.0;
    }
}

// Implements an interface from our declarations; each method notes its own
// name and arguments.
template <class Interface>
class Recorder : public Interface {
public:
    // Holds the latest call alone, as describe wrote it; expect_call empties it before each call
    // and reads it afterwards.
    std::string last_call;

    // The three methods of FUnknown are the same for all interfaces and are recorded here once.
    // Where an override stands in a class does not matter: its place in the table comes from the
    // interface that first declared it, and that order is what the tests examine.
    tresult queryInterface(const TUID iid, void** obj) override { return note("queryInterface", iid, obj); }
    std::uint32_t addRef() override { return note<std::uint32_t>("addRef"); }
    // Nothing is counted or deleted, as the recorders are local objects of the tests. The returned
    // 42 is just the marker and not a number of references.
    std::uint32_t release() override { return note<std::uint32_t>("release"); }

    // The object as a C plug-in sees it: a pointer to a pointer to the table.
    void* self() { return static_cast<Interface*>(this); }
    // Table is one of travesty's structs of function pointers and must begin with the three
    // FUnknown entries. Choosing a wrong struct still compiles, since the cast goes through an
    // untyped pointer; the calls would then land in other methods or beyond the table.
    template <class Table>
    const Table& table() {
        // The first dereference reads the object's first word, which is its table pointer, and the
        // second treats the table as a travesty struct. This rests on the platform's C++ ABI and
        // not on the language. It needs an interface with a single line of bases and no virtual
        // destructor, because a destructor would take entries of its own in the table.
        return **static_cast<const Table* const*>(self());
    }

protected:
    // The result type defaults to tresult, so only methods that return something else have to name
    // it. The arguments come by value, so arrays arrive as pointers; a method with a reference
    // parameter passes its address explicitly, which is the pointer a C caller handed over.
    template <class R = tresult, class... Args>
    R note(const char* method, Args... args) {
        // The caller's pointers are written down but not followed, so out parameters keep their
        // values and made-up addresses are acceptable.
        last_call = describe(method, args...);
        return marker<R>();
    }
};

// Calls one method the C way and checks that ours ran with the same
// arguments and gave back the marker.
template <class Interface, class Call, class... Args>
void expect_call(Recorder<Interface>& recorder, Call&& call, const char* method, const Args&... args) {
    // If the call reached no recorded method, text left from an earlier call could otherwise still
    // match.
    recorder.last_call.clear();
    // The operand of decltype is not evaluated, so asking for the return type does not run the
    // method a second time.
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
    } else {
        // Only the yes-or-no result goes to the test library. Handed a returned character pointer
        // directly, it might print it as text on failure and read from the marker's address. A
        // failed expectation also lets the comparison of the arguments below go ahead.
        EXPECT_TRUE(is_marker(call())) << method << " returned something else";
    }
    // The expected text goes through the same describe as the recorded one, so both follow the
    // same printing rules. References keep arrays such as a class id intact up to this point,
    // where passing them by value turns them into the addresses the call used.
    EXPECT_EQ(recorder.last_call, describe(method, args...));
}

// Each test runs this once for every recorder it creates. It shows that the first three entries of
// each table are the FUnknown methods in travesty's order, the base on which the positions of an
// interface's own methods rest.
template <class Interface>
void expect_unknown_methods(Recorder<Interface>& recorder) {
    // The table is read as a bare v3_funknown although the real one is longer, which works because
    // those three entries come first. The word template is needed since the recorder's type
    // depends on Interface.
    const auto& unknown = recorder.template table<v3_funknown>();
    void* self = recorder.self();
    // The id's bytes are never looked at; only its address is compared, so zeros will do.
    const v3_tuid iid = {};
    void* obj = nullptr;
    expect_call(recorder, [&] { return unknown.query_interface(self, iid, &obj); }, "queryInterface", iid, &obj);
    expect_call(recorder, [&] { return unknown.ref(self); }, "addRef");
    expect_call(recorder, [&] { return unknown.unref(self); }, "release");
}

// travesty names these tables only in C; in C++ each interface's own
// methods follow FUnknown's three.
struct StreamTable : v3_funknown {
    // The inherited part comes first in memory, so three pointers precede this member. Its first
    // method is entry 3 counted from zero, which is 3 x 8 = 24 bytes into the table on a 64-bit
    // target.
    v3_bstream stream;
};
struct ComponentHandlerTable : v3_funknown {
    // As in the stream table, begin_edit follows the three inherited entries and has to meet
    // beginEdit in our interface.
    v3_component_handler handler;
};

// Real objects for the C side to point at.
struct Scratch {
    // On the C side an interface pointer is a pointer to a pointer to a table. The address of one
    // of these members therefore has just the type such an argument needs, and the null inside it
    // does no harm because no recorder follows it.
    v3_funknown* unknown = nullptr;
    v3_bstream* stream = nullptr;
    v3_component_handler* handler = nullptr;
    v3_connection_point* point = nullptr;
    v3_message* message = nullptr;
    v3_tuid tuid = {};
    // A second id of the same type gives calls that take two of them two different addresses, so
    // exchanged arguments are noticed.
    v3_tuid tuid2 = {};
    v3_str_128 text = {};
    // This buffer, like the text above it, is never filled or read. The lengths passed along with
    // them are values to be compared and need not match their sizes.
    std::uint8_t bytes[16] = {};
    std::int32_t int32 = 0;
    std::int64_t int64 = 0;
    double number = 0;
    v3_param_id param_id = 0;
};

// The pattern of the recorders that follow: derive from Recorder for one interface, override each
// of its own methods and hand the name with the arguments, in declared order, to note. A method
// added to the interface leaves the class abstract, so the test cannot create it until the
// override exists.
class StreamRecorder final : public Recorder<IBStream> {
public:
    tresult read(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_read) override {
        return note("read", buffer, num_bytes, num_bytes_read);
    }
    tresult write(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_written) override {
        return note("write", buffer, num_bytes, num_bytes_written);
    }
    tresult seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) override {
        return note("seek", pos, mode, result);
    }
    tresult tell(std::int64_t* pos) override { return note("tell", pos); }
};

TEST(Vst3MethodOrder, Stream) {
    StreamRecorder r;
    Scratch s;
    void* self = r.self();
    // The reference points into the table itself, not into a copy, and self is passed by hand as
    // the first argument, just as a C caller passes the object.
    const auto& t = r.table<StreamTable>().stream;
    expect_unknown_methods(r);
    // Read and write take the same types, so exchanging them in the interface would compile and
    // call cleanly. The recorded name is what tells them apart.
    expect_call(r, [&] { return t.read(self, s.bytes, 7, &s.int32); }, "read", s.bytes, 7, &s.int32);
    expect_call(r, [&] { return t.write(self, s.bytes, 8, &s.int32); }, "write", s.bytes, 8, &s.int32);
    // The position needs more than 32 bits. Cut down to a signed 32-bit number it would arrive as
    // -705032704, so this call also proves the width of the argument.
    expect_call(r, [&] { return t.seek(self, -5000000000LL, 2, &s.int64); }, "seek", -5000000000LL, 2, &s.int64);
    expect_call(r, [&] { return t.tell(self, &s.int64); }, "tell", &s.int64);
}

// The third factory interface extends the second and that one the first, so a single recorder
// covers all three versions and the order in which they follow each other.
class FactoryRecorder final : public Recorder<IPluginFactory3> {
public:
    tresult getFactoryInfo(PFactoryInfo* info) override { return note("getFactoryInfo", info); }
    std::int32_t countClasses() override { return note<std::int32_t>("countClasses"); }
    tresult getClassInfo(std::int32_t index, PClassInfo* info) override { return note("getClassInfo", index, info); }
    // Both ids are declared as character pointers here, while travesty declares 16-byte arrays. As
    // arguments both are addresses, and printing them as such makes the two forms comparable.
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override {
        return note("createInstance", cid, iid, obj);
    }
    tresult getClassInfo2(std::int32_t index, PClassInfo2* info) override {
        return note("getClassInfo2", index, info);
    }
    tresult getClassInfoUnicode(std::int32_t index, PClassInfoW* info) override {
        return note("getClassInfoUnicode", index, info);
    }
    tresult setHostContext(FUnknown* context) override { return note("setHostContext", context); }
};

TEST(Vst3MethodOrder, PluginFactoryOneTwoAndThree) {
    FactoryRecorder r;
    Scratch s;
    v3_factory_info factory_info{};
    v3_class_info info{};
    v3_class_info_2 info2{};
    v3_class_info_3 info3{};
    void* obj = nullptr;
    void* self = r.self();
    // With the three FUnknown entries at 0 to 2, the first version takes entries 3 to 6, the
    // second adds entry 7 and the third adds 8 and 9. A method inserted in an earlier version
    // would push all later ones out of place.
    const auto& t = r.table<v3_plugin_factory_cpp>();
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.v1.get_factory_info(self, &factory_info); }, "getFactoryInfo", &factory_info);
    expect_call(r, [&] { return t.v1.num_classes(self); }, "countClasses");
    expect_call(r, [&] { return t.v1.get_class_info(self, 3, &info); }, "getClassInfo", 3, &info);
    // The two ids are different objects, so a call that exchanged the class id and the interface
    // id would record its addresses the wrong way round.
    expect_call(r, [&] { return t.v1.create_instance(self, s.tuid, s.tuid2, &obj); }, "createInstance", s.tuid,
                s.tuid2, &obj);
    // The three class queries get the indexes 3, 4 and 5 and records of three different types, so
    // each recorded line belongs to one version only.
    expect_call(r, [&] { return t.v2.get_class_info_2(self, 4, &info2); }, "getClassInfo2", 4, &info2);
    expect_call(r, [&] { return t.v3.get_class_info_utf16(self, 5, &info3); }, "getClassInfoUnicode", 5, &info3);
    expect_call(r, [&] { return t.v3.set_host_context(self, &s.unknown); }, "setHostContext", &s.unknown);
}

// IComponent extends IPluginBase, so initialize and terminate must come after the FUnknown methods
// and before the component's own. In travesty's struct these two groups are the members base and
// comp.
class ComponentRecorder final : public Recorder<IComponent> {
public:
    tresult initialize(FUnknown* context) override { return note("initialize", context); }
    tresult terminate() override { return note("terminate"); }
    // An array parameter is really a pointer in C++, so the address of the caller's id is noted
    // and not a copy of its bytes.
    tresult getControllerClassId(TUID class_id) override { return note("getControllerClassId", class_id); }
    tresult setIoMode(IoMode mode) override { return note("setIoMode", mode); }
    std::int32_t getBusCount(MediaType type, BusDirection dir) override {
        return note<std::int32_t>("getBusCount", type, dir);
    }
    // A C++ reference parameter is passed as an address under the usual ABIs. Noting the address
    // of bus lets the test compare it with the pointer the C side gave, which proves that the two
    // declarations call alike.
    tresult getBusInfo(MediaType type, BusDirection dir, std::int32_t index, BusInfo& bus) override {
        return note("getBusInfo", type, dir, index, &bus);
    }
    tresult getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) override {
        return note("getRoutingInfo", &in_info, &out_info);
    }
    tresult activateBus(MediaType type, BusDirection dir, std::int32_t index, TBool state) override {
        return note("activateBus", type, dir, index, state);
    }
    tresult setActive(TBool state) override { return note("setActive", state); }
    tresult setState(IBStream* state) override { return note("setState", state); }
    tresult getState(IBStream* state) override { return note("getState", state); }
};

TEST(Vst3MethodOrder, PluginBaseAndComponent) {
    ComponentRecorder r;
    Scratch s;
    v3_bus_info bus{};
    v3_routing_info in{};
    v3_routing_info out{};
    void* self = r.self();
    const auto& t = r.table<v3_component_cpp>();
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.base.initialize(self, &s.unknown); }, "initialize", &s.unknown);
    expect_call(r, [&] { return t.base.terminate(self); }, "terminate");
    expect_call(r, [&] { return t.comp.get_controller_class_id(self, s.tuid); }, "getControllerClassId", s.tuid);
    expect_call(r, [&] { return t.comp.set_io_mode(self, 2); }, "setIoMode", 2);
    expect_call(r, [&] { return t.comp.get_bus_count(self, 1, 0); }, "getBusCount", 1, 0);
    // Media type 1, direction 0 and index 3 are three different numbers, so any exchange among
    // them would show.
    expect_call(r, [&] { return t.comp.get_bus_info(self, 1, 0, 3, &bus); }, "getBusInfo", 1, 0, 3, &bus);
    // Both arguments are routing records of the same type, and only their addresses prove that
    // input comes before output.
    expect_call(r, [&] { return t.comp.get_routing_info(self, &in, &out); }, "getRoutingInfo", &in, &out);
    // Type, direction and index are 0, 1 and 2 here. The closing 1 is the state, a flag that the
    // recorder widens to a number before printing.
    expect_call(r, [&] { return t.comp.activate_bus(self, 0, 1, 2, 1); }, "activateBus", 0, 1, 2, 1);
    expect_call(r, [&] { return t.comp.set_active(self, 1); }, "setActive", 1);
    expect_call(r, [&] { return t.comp.set_state(self, &s.stream); }, "setState", &s.stream);
    expect_call(r, [&] { return t.comp.get_state(self, &s.stream); }, "getState", &s.stream);
}

// Most methods here return a result code, but latency and tail are unsigned counts, so those two
// name their return type to note. The marker 42 looks the same in either form.
class ProcessorRecorder final : public Recorder<IAudioProcessor> {
public:
    // Each array is followed by its own count, so the order of the four arguments alternates
    // between pointers and numbers.
    tresult setBusArrangements(SpeakerArrangement* inputs, std::int32_t num_ins, SpeakerArrangement* outputs,
                               std::int32_t num_outs) override {
        return note("setBusArrangements", inputs, num_ins, outputs, num_outs);
    }
    tresult getBusArrangement(BusDirection dir, std::int32_t index, SpeakerArrangement& arr) override {
        return note("getBusArrangement", dir, index, &arr);
    }
    tresult canProcessSampleSize(std::int32_t symbolic_sample_size) override {
        return note("canProcessSampleSize", symbolic_sample_size);
    }
    std::uint32_t getLatencySamples() override { return note<std::uint32_t>("getLatencySamples"); }
    tresult setupProcessing(ProcessSetup& setup) override { return note("setupProcessing", &setup); }
    tresult setProcessing(TBool state) override { return note("setProcessing", state); }
    tresult process(ProcessData& data) override { return note("process", &data); }
    std::uint32_t getTailSamples() override { return note<std::uint32_t>("getTailSamples"); }
};

TEST(Vst3MethodOrder, AudioProcessor) {
    ProcessorRecorder r;
    // The arrays have different lengths so that the counts 1 and 2 tell inputs from outputs even
    // without their addresses.
    v3_speaker_arrangement ins[1] = {};
    v3_speaker_arrangement outs[2] = {};
    v3_speaker_arrangement arrangement = 0;
    v3_process_setup setup{};
    v3_process_data data{};
    void* self = r.self();
    const auto& t = r.table<v3_audio_processor_cpp>().proc;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.set_bus_arrangements(self, ins, 1, outs, 2); }, "setBusArrangements", ins, 1, outs,
                2);
    expect_call(r, [&] { return t.get_bus_arrangement(self, 1, 0, &arrangement); }, "getBusArrangement", 1, 0,
                &arrangement);
    expect_call(r, [&] { return t.can_process_sample_size(self, 1); }, "canProcessSampleSize", 1);
    expect_call(r, [&] { return t.get_latency_samples(self); }, "getLatencySamples");
    expect_call(r, [&] { return t.setup_processing(self, &setup); }, "setupProcessing", &setup);
    expect_call(r, [&] { return t.set_processing(self, 1); }, "setProcessing", 1);
    // The record is all zeros and would not do for real processing. The recorder notes its address
    // without reading it, so only the call itself is under test.
    expect_call(r, [&] { return t.process(self, &data); }, "process", &data);
    expect_call(r, [&] { return t.get_tail_samples(self); }, "getTailSamples");
}

// A queue has both kinds of method worth testing here: plain getters, whose return types differ
// from tresult, and calls that mix integers, a double and reference parameters.
class QueueRecorder final : public Recorder<IParamValueQueue> {
public:
    ParamID getParameterId() override { return note<ParamID>("getParameterId"); }
    std::int32_t getPointCount() override { return note<std::int32_t>("getPointCount"); }
    tresult getPoint(std::int32_t index, std::int32_t& sample_offset, ParamValue& value) override {
        return note("getPoint", index, &sample_offset, &value);
    }
    // The value is passed by value but the index by reference, since the index is an answer for
    // the caller. Noting value without an ampersand and index with one mirrors that difference.
    tresult addPoint(std::int32_t sample_offset, ParamValue value, std::int32_t& index) override {
        return note("addPoint", sample_offset, value, &index);
    }
};

TEST(Vst3MethodOrder, ParamValueQueue) {
    QueueRecorder r;
    Scratch s;
    void* self = r.self();
    const auto& t = r.table<v3_param_value_queue_cpp>().queue;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.get_param_id(self); }, "getParameterId");
    expect_call(r, [&] { return t.get_point_count(self); }, "getPointCount");
    expect_call(r, [&] { return t.get_point(self, 2, &s.int32, &s.number); }, "getPoint", 2, &s.int32, &s.number);
    // Floating-point arguments usually travel in registers of their own, so a double declared as
    // an integer on one side would arrive as an unrelated number. The recorded text should begin
    // with "addPoint 7 0.25".
    expect_call(r, [&] { return t.add_point(self, 7, 0.25, &s.int32); }, "addPoint", 7, 0.25, &s.int32);
}

// Two methods here return an interface pointer, so they give back the pointer marker and are
// recognised by the pointer branch of is_marker on the other side.
class ChangesRecorder final : public Recorder<IParameterChanges> {
public:
    std::int32_t getParameterCount() override { return note<std::int32_t>("getParameterCount"); }
    IParamValueQueue* getParameterData(std::int32_t index) override {
        return note<IParamValueQueue*>("getParameterData", index);
    }
    // The id is a constant reference, which makes it a pointer for the C caller, whereas other
    // methods take a ParamID by value. Declaring it by value would still compile, but the callee
    // would then take an address for an id; comparing addresses catches that.
    IParamValueQueue* addParameterData(const ParamID& id, std::int32_t& index) override {
        return note<IParamValueQueue*>("addParameterData", &id, &index);
    }
};

TEST(Vst3MethodOrder, ParameterChanges) {
    ChangesRecorder r;
    Scratch s;
    void* self = r.self();
    const auto& t = r.table<v3_param_changes_cpp>().changes;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.get_param_count(self); }, "getParameterCount");
    expect_call(r, [&] { return t.get_param_data(self, 3); }, "getParameterData", 3);
    expect_call(r, [&] { return t.add_param_data(self, &s.param_id, &s.int32); }, "addParameterData", &s.param_id,
                &s.int32);
}

class EventListRecorder final : public Recorder<IEventList> {
public:
    std::int32_t getEventCount() override { return note<std::int32_t>("getEventCount"); }
    tresult getEvent(std::int32_t index, Event& e) override { return note("getEvent", index, &e); }
    // The event is passed by reference although it is only handed over, so the C side has to give
    // a pointer here as well as in getEvent.
    tresult addEvent(Event& e) override { return note("addEvent", &e); }
};

TEST(Vst3MethodOrder, EventList) {
    EventListRecorder r;
    // One event serves both calls below, as neither changes it.
    v3_event event{};
    void* self = r.self();
    const auto& t = r.table<v3_event_list_cpp>().list;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.get_event_count(self); }, "getEventCount");
    expect_call(r, [&] { return t.get_event(self, 2, &event); }, "getEvent", 2, &event);
    expect_call(r, [&] { return t.add_event(self, &event); }, "addEvent", &event);
}

// This interface is implemented by a host and called by plug-ins, so the test plays the direction
// that occurs in real use: C code calling into our object.
class HandlerRecorder final : public Recorder<IComponentHandler> {
public:
    tresult beginEdit(ParamID id) override { return note("beginEdit", id); }
    tresult performEdit(ParamID id, ParamValue value_normalized) override {
        return note("performEdit", id, value_normalized);
    }
    tresult endEdit(ParamID id) override { return note("endEdit", id); }
    tresult restartComponent(std::int32_t flags) override { return note("restartComponent", flags); }
};

TEST(Vst3MethodOrder, ComponentHandler) {
    HandlerRecorder r;
    void* self = r.self();
    // The table type is the one defined above, which puts the three FUnknown entries in front of
    // the handler's methods.
    const auto& t = r.table<ComponentHandlerTable>().handler;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.begin_edit(self, 5); }, "beginEdit", 5);
    // Beginning and ending an edit have the same form and the same id 5; performing one adds the
    // value as a double after it.
    expect_call(r, [&] { return t.perform_edit(self, 5, 0.75); }, "performEdit", 5, 0.75);
    expect_call(r, [&] { return t.end_edit(self, 5); }, "endEdit", 5);
    expect_call(r, [&] { return t.restart_component(self, 3); }, "restartComponent", 3);
}

// Like IComponent, this interface builds on IPluginBase, so its own thirteen methods start at
// entry 5 and createView sits at entry 17. In a table this long one missing or extra method would
// shift all that follow, and each of them would fail by name.
class ControllerRecorder final : public Recorder<IEditController> {
public:
    tresult initialize(FUnknown* context) override { return note("initialize", context); }
    tresult terminate() override { return note("terminate"); }
    tresult setComponentState(IBStream* state) override { return note("setComponentState", state); }
    // The component has methods of these names too, but in another table and at other positions,
    // which is why both interfaces are recorded separately.
    tresult setState(IBStream* state) override { return note("setState", state); }
    tresult getState(IBStream* state) override { return note("getState", state); }
    std::int32_t getParameterCount() override { return note<std::int32_t>("getParameterCount"); }
    tresult getParameterInfo(std::int32_t param_index, ParameterInfo& info) override {
        return note("getParameterInfo", param_index, &info);
    }
    // The text parameter is an array type that decays to a pointer, so the address of the caller's
    // buffer is recorded and the buffer stays untouched.
    tresult getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) override {
        return note("getParamStringByValue", id, value_normalized, string);
    }
    tresult getParamValueByString(ParamID id, char16* string, ParamValue& value_normalized) override {
        return note("getParamValueByString", id, string, &value_normalized);
    }
    // The converted value is the return value itself, a double, and not an out parameter with a
    // result code. The caller must find 42.0 where its ABI returns floating-point numbers.
    ParamValue normalizedParamToPlain(ParamID id, ParamValue value_normalized) override {
        return note<ParamValue>("normalizedParamToPlain", id, value_normalized);
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain_value) override {
        return note<ParamValue>("plainParamToNormalized", id, plain_value);
    }
    ParamValue getParamNormalized(ParamID id) override { return note<ParamValue>("getParamNormalized", id); }
    tresult setParamNormalized(ParamID id, ParamValue value) override {
        return note("setParamNormalized", id, value);
    }
    tresult setComponentHandler(IComponentHandler* handler) override { return note("setComponentHandler", handler); }
    IPlugView* createView(FIDString name) override { return note<IPlugView*>("createView", name); }
};

TEST(Vst3MethodOrder, PluginBaseAndEditController) {
    ControllerRecorder r;
    Scratch s;
    v3_param_info info{};
    // The name is kept in a variable so that the call and the expected text use one address. Two
    // equal string literals need not be the same object, and only addresses are compared.
    const char* view_name = "editor";
    void* self = r.self();
    const auto& t = r.table<v3_edit_controller_cpp>();
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.base.initialize(self, &s.unknown); }, "initialize", &s.unknown);
    expect_call(r, [&] { return t.base.terminate(self); }, "terminate");
    // Three neighbouring methods take one stream and nothing else, so their recorded names alone
    // show whether they stand in the right order.
    expect_call(r, [&] { return t.ctrl.set_component_state(self, &s.stream); }, "setComponentState", &s.stream);
    expect_call(r, [&] { return t.ctrl.set_state(self, &s.stream); }, "setState", &s.stream);
    expect_call(r, [&] { return t.ctrl.get_state(self, &s.stream); }, "getState", &s.stream);
    expect_call(r, [&] { return t.ctrl.get_parameter_count(self); }, "getParameterCount");
    expect_call(r, [&] { return t.ctrl.get_parameter_info(self, 3, &info); }, "getParameterInfo", 3, &info);
    expect_call(r, [&] { return t.ctrl.get_parameter_string_for_value(self, 7, 0.5, s.text); },
                "getParamStringByValue", 7, 0.5, s.text);
    // The text goes in and the number comes back through the pointer, the reverse of the call
    // before it; the buffer's address and that of the number differ in type and place.
    expect_call(r, [&] { return t.ctrl.get_parameter_value_for_string(self, 7, s.text, &s.number); },
                "getParamValueByString", 7, s.text, &s.number);
    expect_call(r, [&] { return t.ctrl.normalised_parameter_to_plain(self, 7, 0.5); }, "normalizedParamToPlain", 7,
                0.5);
    // The two conversions have identical signatures. Besides the name, the value 3.5 instead of
    // 0.5 separates this call from the one above.
    expect_call(r, [&] { return t.ctrl.plain_parameter_to_normalised(self, 7, 3.5); }, "plainParamToNormalized", 7,
                3.5);
    expect_call(r, [&] { return t.ctrl.get_parameter_normalised(self, 7); }, "getParamNormalized", 7);
    expect_call(r, [&] { return t.ctrl.set_parameter_normalised(self, 7, 0.125); }, "setParamNormalized", 7, 0.125);
    expect_call(r, [&] { return t.ctrl.set_component_handler(self, &s.handler); }, "setComponentHandler",
                &s.handler);
    expect_call(r, [&] { return t.ctrl.create_view(self, view_name); }, "createView", view_name);
}

class MidiMappingRecorder final : public Recorder<IMidiMapping> {
public:
    // The channel and the controller number may be narrower than an int. The recorder widens them
    // before printing, so it is the value after passing through the declared type that gets
    // compared.
    tresult getMidiControllerAssignment(std::int32_t bus_index, std::int16_t channel, CtrlNumber midi_controller,
                                        ParamID& id) override {
        return note("getMidiControllerAssignment", bus_index, channel, midi_controller, &id);
    }
};

TEST(Vst3MethodOrder, MidiMapping) {
    MidiMappingRecorder r;
    Scratch s;
    void* self = r.self();
    const auto& t = r.table<v3_midi_mapping_cpp>().map;
    expect_unknown_methods(r);
    // Bus 1, channel 3 and controller 74 are all different, so an exchange of any two of these
    // integer arguments would change the recorded text.
    expect_call(r, [&] { return t.get_midi_controller_assignment(self, 1, 3, 74, &s.param_id); },
                "getMidiControllerAssignment", 1, 3, 74, &s.param_id);
}

class AttributeListRecorder final : public Recorder<IAttributeList> {
public:
    tresult setInt(AttrID id, std::int64_t value) override { return note("setInt", id, value); }
    tresult getInt(AttrID id, std::int64_t& value) override { return note("getInt", id, &value); }
    tresult setFloat(AttrID id, double value) override { return note("setFloat", id, value); }
    tresult getFloat(AttrID id, double& value) override { return note("getFloat", id, &value); }
    tresult setString(AttrID id, const char16* string) override { return note("setString", id, string); }
    // The size is an unsigned 32-bit number and is printed as a signed 64-bit one, which keeps its
    // whole range.
    tresult getString(AttrID id, char16* string, std::uint32_t size_in_bytes) override {
        return note("getString", id, string, size_in_bytes);
    }
    tresult setBinary(AttrID id, const void* data, std::uint32_t size_in_bytes) override {
        return note("setBinary", id, data, size_in_bytes);
    }
    // The data parameter is a reference to a pointer, so the C side passes the address of its own
    // pointer variable. Taking the address here gives that same pointer to a pointer; noting data
    // alone would record the null inside it.
    tresult getBinary(AttrID id, const void*& data, std::uint32_t& size_in_bytes) override {
        return note("getBinary", id, &data, &size_in_bytes);
    }
};

TEST(Vst3MethodOrder, AttributeList) {
    AttributeListRecorder r;
    Scratch s;
    const char* id = "key";
    const void* data = nullptr;
    std::uint32_t size = 0;
    void* self = r.self();
    const auto& t = r.table<v3_attribute_list_cpp>().attrlist;
    expect_unknown_methods(r);
    // As with seek, the number does not fit in 32 bits, so the call fails to match if either side
    // declares a narrower integer.
    expect_call(r, [&] { return t.set_int(self, id, -5000000000LL); }, "setInt", id, -5000000000LL);
    expect_call(r, [&] { return t.get_int(self, id, &s.int64); }, "getInt", id, &s.int64);
    expect_call(r, [&] { return t.set_float(self, id, 1.5); }, "setFloat", id, 1.5);
    expect_call(r, [&] { return t.get_float(self, id, &s.number); }, "getFloat", id, &s.number);
    expect_call(r, [&] { return t.set_string(self, id, s.text); }, "setString", id, s.text);
    // The 64 is only carried along and compared; nothing is written to the text. The name says it
    // counts bytes, so it would cover 32 UTF-16 units.
    expect_call(r, [&] { return t.get_string(self, id, s.text, 64); }, "getString", id, s.text, 64);
    expect_call(r, [&] { return t.set_binary(self, id, s.bytes, 3); }, "setBinary", id, s.bytes, 3);
    expect_call(r, [&] { return t.get_binary(self, id, &data, &size); }, "getBinary", id, &data, &size);
}

// The message has all three unusual return forms in one small interface: a character pointer,
// nothing at all and an interface pointer.
class MessageRecorder final : public Recorder<IMessage> {
public:
    FIDString getMessageID() override { return note<FIDString>("getMessageID"); }
    // With void as its type, note still writes the call down and just returns no marker.
    void setMessageID(FIDString id) override { note<void>("setMessageID", id); }
    IAttributeList* getAttributes() override { return note<IAttributeList*>("getAttributes"); }
};

TEST(Vst3MethodOrder, Message) {
    MessageRecorder r;
    const char* id = "message";
    void* self = r.self();
    const auto& t = r.table<v3_message_cpp>().msg;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.get_message_id(self); }, "getMessageID");
    // A void call leaves nothing to check but the recorded text, so expect_call takes the branch
    // without a marker.
    expect_call(r, [&] { return t.set_message_id(self, id); }, "setMessageID", id);
    expect_call(r, [&] { return t.get_attributes(self); }, "getAttributes");
}

// All three methods take a single interface pointer and return a result code, so their order could
// be changed without any type error. Only the names in the recorded text would reveal it.
class ConnectionPointRecorder final : public Recorder<IConnectionPoint> {
public:
    tresult connect(IConnectionPoint* other) override { return note("connect", other); }
    tresult disconnect(IConnectionPoint* other) override { return note("disconnect", other); }
    tresult notify(IMessage* message) override { return note("notify", message); }
};

TEST(Vst3MethodOrder, ConnectionPoint) {
    ConnectionPointRecorder r;
    Scratch s;
    void* self = r.self();
    const auto& t = r.table<v3_connection_point_cpp>().point;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.connect(self, &s.point); }, "connect", &s.point);
    expect_call(r, [&] { return t.disconnect(self, &s.point); }, "disconnect", &s.point);
    // The message has a different address from the connection point used in the two calls before,
    // although both are null pointers inside.
    expect_call(r, [&] { return t.notify(self, &s.message); }, "notify", &s.message);
}

class HostApplicationRecorder final : public Recorder<IHostApplication> {
public:
    tresult getName(String128 name) override { return note("getName", name); }
    // The factory has a method of the same name whose ids are character pointers; here they are
    // 16-byte id arrays, which as parameters are pointers too. The C caller therefore passes its
    // arrays in the same way to both.
    tresult createInstance(TUID cid, TUID iid, void** obj) override { return note("createInstance", cid, iid, obj); }
};

TEST(Vst3MethodOrder, HostApplication) {
    HostApplicationRecorder r;
    Scratch s;
    void* obj = nullptr;
    void* self = r.self();
    const auto& t = r.table<v3_host_application_cpp>().app;
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.get_name(self, s.text); }, "getName", s.text);
    expect_call(r, [&] { return t.create_instance(self, s.tuid, s.tuid2, &obj); }, "createInstance", s.tuid, s.tuid2,
                &obj);
}


// ---- editor views and the run loop ----

class PlugViewRecorder final : public Recorder<IPlugView> {
public:
    tresult isPlatformTypeSupported(FIDString type) override { return note("isPlatformTypeSupported", type); }
    tresult attached(void* parent, FIDString type) override { return note("attached", parent, type); }
    tresult removed() override { return note("removed"); }
    // The only parameter of type float among the recorded methods. It is widened to double just
    // for printing, so a side that declared it as double would read other bits than the ones
    // passed.
    tresult onWheel(float distance) override { return note("onWheel", distance); }
    // The key is a 16-bit character and is noted as its number. The two codes after it are 16-bit
    // integers, so the three can be exchanged without a type error.
    tresult onKeyDown(char16 key, std::int16_t key_code, std::int16_t modifiers) override {
        return note("onKeyDown", key, key_code, modifiers);
    }
    tresult onKeyUp(char16 key, std::int16_t key_code, std::int16_t modifiers) override {
        return note("onKeyUp", key, key_code, modifiers);
    }
    tresult getSize(ViewRect* size) override { return note("getSize", size); }
    tresult onSize(ViewRect* new_size) override { return note("onSize", new_size); }
    tresult onFocus(TBool state) override { return note("onFocus", state); }
    tresult setFrame(IPlugFrame* frame) override { return note("setFrame", frame); }
    tresult canResize() override { return note("canResize"); }
    tresult checkSizeConstraint(ViewRect* rect) override { return note("checkSizeConstraint", rect); }
};

TEST(Vst3MethodOrder, PlugView) {
    PlugViewRecorder r;
    void* self = r.self();
    const auto& t = r.table<v3_plugin_view_cpp>();
    const char* type = V3_VIEW_PLATFORM_TYPE_X11;
    // An invented address stands for the parent window. Nothing on the way follows it, and a
    // number that no real object has makes a mix-up with another argument easy to see.
    void* parent = reinterpret_cast<void*>(std::uintptr_t{0x1234});
    v3_view_rect rect{};
    v3_plugin_frame** frame = reinterpret_cast<v3_plugin_frame**>(std::uintptr_t{0x5678});
    expect_unknown_methods(r);
    expect_call(r, [&] { return t.view.is_platform_type_supported(self, type); }, "isPlatformTypeSupported", type);
    expect_call(r, [&] { return t.view.attached(self, parent, type); }, "attached", parent, type);
    expect_call(r, [&] { return t.view.removed(self); }, "removed");
    // The value 1.5 has an exact binary form, so the float on the one side and the expected text
    // on the other print the same digits.
    expect_call(r, [&] { return t.view.on_wheel(self, 1.5f); }, "onWheel", 1.5f);
    // Key 65, code 7 and modifiers 3 differ from one another and from the 66, 8 and 4 passed to
    // the key-up call, so neither a changed argument order nor exchanged methods can go unnoticed.
    expect_call(r, [&] { return t.view.on_key_down(self, 65, 7, 3); }, "onKeyDown", 65, 7, 3);
    expect_call(r, [&] { return t.view.on_key_up(self, 66, 8, 4); }, "onKeyUp", 66, 8, 4);
    expect_call(r, [&] { return t.view.get_size(self, &rect); }, "getSize", &rect);
    expect_call(r, [&] { return t.view.on_size(self, &rect); }, "onSize", &rect);
    expect_call(r, [&] { return t.view.on_focus(self, 1); }, "onFocus", 1);
    expect_call(r, [&] { return t.view.set_frame(self, frame); }, "setFrame", frame);
    expect_call(r, [&] { return t.view.can_resize(self); }, "canResize");
    // Three calls share this one rectangle, which means that its address cannot tell them apart;
    // the method name does.
    expect_call(r, [&] { return t.view.check_size_constraint(self, &rect); }, "checkSizeConstraint", &rect);
}

class PlugFrameRecorder final : public Recorder<IPlugFrame> {
public:
    tresult resizeView(IPlugView* view, ViewRect* new_size) override { return note("resizeView", view, new_size); }
};

// The run loop lets a plug-in on Linux have its file descriptors and timers served by the host.
// The loop itself is our object, while the handlers registered with it belong to the plug-in.
class RunLoopRecorder final : public Recorder<IRunLoop> {
public:
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override {
        return note("registerEventHandler", handler, fd);
    }
    tresult unregisterEventHandler(IEventHandler* handler) override { return note("unregisterEventHandler", handler); }
    // The interval is an unsigned 64-bit number, unlike the file descriptor above, which is an
    // int.
    tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) override {
        return note("registerTimer", handler, milliseconds);
    }
    tresult unregisterTimer(ITimerHandler* handler) override { return note("unregisterTimer", handler); }
};

class EventHandlerRecorder final : public Recorder<IEventHandler> {
public:
    // The two handler interfaces have a single void method each, so entry 3 is also the last entry
    // of their tables.
    void onFDIsSet(FileDescriptor fd) override { note<void>("onFDIsSet", fd); }
};

class TimerHandlerRecorder final : public Recorder<ITimerHandler> {
public:
    void onTimer() override { note<void>("onTimer"); }
};

TEST(Vst3MethodOrder, PlugFrameAndRunLoop) {
    PlugFrameRecorder frame;
    v3_plugin_view** view = reinterpret_cast<v3_plugin_view**>(std::uintptr_t{0x1234});
    v3_view_rect rect{};
    expect_unknown_methods(frame);
    // The table is fetched inside the call here, because this interface has one method and needs
    // no named reference.
    expect_call(frame, [&] { return frame.table<v3_plugin_frame_cpp>().frame.resize_view(frame.self(), view, &rect); },
                "resizeView", view, &rect);

    RunLoopRecorder loop;
    const auto& l = loop.table<v3_run_loop_cpp>().loop;
    // The handler and timer pointers get different made-up addresses, so passing one where the
    // other belongs would show in the recorded text.
    v3_event_handler** handler = reinterpret_cast<v3_event_handler**>(std::uintptr_t{0x2345});
    v3_timer_handler** timer = reinterpret_cast<v3_timer_handler**>(std::uintptr_t{0x3456});
    expect_unknown_methods(loop);
    expect_call(loop, [&] { return l.register_event_handler(loop.self(), handler, 9); }, "registerEventHandler",
                handler, 9);
    expect_call(loop, [&] { return l.unregister_event_handler(loop.self(), handler); }, "unregisterEventHandler",
                handler);
    // The interval is 2 to the power of 40, or 1099511627776. Its lower 32 bits are all zero, so a
    // 32-bit parameter on either side would record 0 instead.
    expect_call(loop, [&] { return l.register_timer(loop.self(), timer, std::uint64_t{1} << 40); }, "registerTimer",
                timer, std::uint64_t{1} << 40);
    expect_call(loop, [&] { return l.unregister_timer(loop.self(), timer); }, "unregisterTimer", timer);

    EventHandlerRecorder events;
    expect_unknown_methods(events);
    // The braces hold a statement without a return, so the lambda gives void and no marker is
    // looked for. That the descriptor 11 appears in the recorded text is the whole proof.
    expect_call(events, [&] { events.table<v3_event_handler_cpp>().handler.on_fd_is_set(events.self(), 11); },
                "onFDIsSet", 11);
    TimerHandlerRecorder timers;
    expect_unknown_methods(timers);
    // With neither arguments nor a result, this call can prove only the position: the text must be
    // exactly "onTimer".
    expect_call(timers, [&] { timers.table<v3_timer_handler_cpp>().timer.on_timer(timers.self()); }, "onTimer");
}

}  // namespace
