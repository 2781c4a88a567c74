/*
 * Declares the contract through which host and plug-in call each other across a shared-library
 * boundary. The host gets an IPluginFactory from the library, creates an IComponent by class id,
 * asks it for IAudioProcessor and pairs it with an IEditController. For each block it fills a
 * ProcessData, whose pointers lead to the audio buffers, parameter queues and events. The order of
 * virtual methods, the field order and the enum values are all binary facts: moving or inserting
 * one still compiles, but calls then land in the wrong function or read the wrong bytes.
 */
#pragma once
// The VST3 plug-in interfaces as a host on Linux meets them: the binary
// layout, method order, interface ids and result codes of the published
// interfaces, declared here because no SDK is packaged. Only what the host
// calls or implements is declared. Interfaces are plain abstract classes, so
// their tables match the plug-ins' on this platform's C++ ABI.

#include <cstdint>
#include <cstring>

namespace velmora::vst3 {

using tresult = std::int32_t;
using TUID = char[16];
using char16 = char16_t;  // UTF-16 code unit (wchar_t is 4 bytes here)
using String128 = char16[128];
using ParamID = std::uint32_t;
using ParamValue = double;
using TBool = std::uint8_t;
using SpeakerArrangement = std::uint64_t;
using MediaType = std::int32_t;
using BusDirection = std::int32_t;
using IoMode = std::int32_t;
using CString = const char*;
using FIDString = const char*;
using AttrID = const char*;
using MessageID = const char*;
using TSamples = std::int64_t;
using TQuarterNotes = double;
using UnitID = std::int32_t;
using CtrlNumber = std::int16_t;

// Result codes of the non-COM platforms.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
// Success is 0 and "no" is 1, so a tresult has to be compared with a named code. Used as a
// condition, a yes from canResize (0) would read as false.
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// Interface ids are the four 32-bit words of the id in plain byte order.
struct InterfaceId {
    // Bytes rather than four words, so that an id can be compared directly with the 16 bytes a
    // plug-in passes.
    unsigned char bytes[16];

    // The most significant byte of each word goes first: 0xC0000000 becomes C0 00 00 00. Copying
    // the words whole on a little-endian machine would reverse every group of four, and no id
    // would match.
    constexpr InterfaceId(std::uint32_t l1, std::uint32_t l2, std::uint32_t l3, std::uint32_t l4)
        : bytes{static_cast<unsigned char>(l1 >> 24), static_cast<unsigned char>(l1 >> 16),
                static_cast<unsigned char>(l1 >> 8),  static_cast<unsigned char>(l1),
                static_cast<unsigned char>(l2 >> 24), static_cast<unsigned char>(l2 >> 16),
                static_cast<unsigned char>(l2 >> 8),  static_cast<unsigned char>(l2),
                static_cast<unsigned char>(l3 >> 24), static_cast<unsigned char>(l3 >> 16),
                static_cast<unsigned char>(l3 >> 8),  static_cast<unsigned char>(l3),
                static_cast<unsigned char>(l4 >> 24), static_cast<unsigned char>(l4 >> 16),
                static_cast<unsigned char>(l4 >> 8),  static_cast<unsigned char>(l4)} {}

    const char* tuid() const { return reinterpret_cast<const char*>(bytes); }
    // Null matches nothing. Any other pointer must have 16 readable bytes: an id is not a
    // terminated string and may contain zeros, which is why this is memcmp and not a string
    // comparison.
    bool matches(const char* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

// ---- base ----

class FUnknown {
public:
    // On success the caller receives a counted reference and must release it. These three methods
    // fill the first three table slots of every interface here, so a derived interface's own
    // methods start at the fourth.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual std::uint32_t addRef() = 0;
    // Objects end through release, not through delete on an interface pointer. No virtual
    // destructor is declared because it would take two more table slots in this ABI and shift
    // every method after it.
    virtual std::uint32_t release() = 0;
};
inline constexpr InterfaceId kFUnknownIid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};

class IPluginBase : public FUnknown {
public:
    // Comes before other use of the object; a successful call is balanced by terminate before the
    // last reference is released.
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};
inline constexpr InterfaceId kIPluginBaseIid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

class IBStream : public FUnknown {
public:
    enum SeekMode { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    // The count may be null, as the published interface makes it optional; the same holds for
    // write's count and for the result of seek.
    virtual tresult read(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_read) = 0;
    virtual tresult write(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_written) = 0;
    virtual tresult seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) = 0;
    virtual tresult tell(std::int64_t* pos) = 0;
};
inline constexpr InterfaceId kIBStreamIid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};

// ---- factory ----

struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};

// 116 bytes without padding: 16 + 4 + 32 + 64. The plug-in writes straight into the host's record,
// so a shorter declaration would let it write past the end.
struct PClassInfo {
    TUID cid;
    std::int32_t cardinality;
    char category[32];
    char name[64];
};

// A factory can also list edit controllers and other classes; comparing a class's category with
// this text picks out the audio components.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual std::int32_t countClasses() = 0;
    virtual tresult getClassInfo(std::int32_t index, PClassInfo* info) = 0;
    // Both ids are 16 raw bytes despite their string types, so an id printed as hexadecimal text
    // does not work here. The object returned through obj carries a reference for the caller.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};
inline constexpr InterfaceId kIPluginFactoryIid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};

struct PClassInfo2 {
    TUID cid;
    std::int32_t cardinality;
    char category[32];
    char name[64];
    std::uint32_t class_flags;
    char sub_categories[128];
    char vendor[64];
    char version[64];
    char sdk_version[64];
};

// PClassInfo2 with name, vendor, version and sdk_version widened to UTF-16, while category and
// sub_categories stay char. Each widened text takes 128 bytes instead of 64, so the two records
// are not interchangeable.
struct PClassInfoW {
    TUID cid;
    std::int32_t cardinality;
    char category[32];
    char16 name[64];
    std::uint32_t class_flags;
    char sub_categories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdk_version[64];
};

// Extends the older table at its end, so a pointer to it also serves as an IPluginFactory. The way
// up is queryInterface: casting an older factory would call beyond its table.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(std::int32_t index, PClassInfo2* info) = 0;
};
inline constexpr InterfaceId kIPluginFactory2Iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(std::int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};
inline constexpr InterfaceId kIPluginFactory3Iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};

// ---- component ----

enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum IoModes : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

enum BusTypes : std::int32_t { kMain = 0, kAux = 1 };

struct BusInfo {
    MediaType media_type;
    BusDirection direction;
    std::int32_t channel_count;
    String128 name;
    std::int32_t bus_type;
    std::uint32_t flags;
};

struct RoutingInfo {
    MediaType media_type;
    std::int32_t bus_index;
    std::int32_t channel;
};

class IComponent : public IPluginBase {
public:
    // Writes the class id to hand back to the factory's createInstance when the controller is a
    // separate object.
    virtual tresult getControllerClassId(TUID class_id) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual std::int32_t getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, std::int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) = 0;
    // Buses start out inactive in VST3, so each one in use has to be switched on.
    virtual tresult activateBus(MediaType type, BusDirection dir, std::int32_t index, TBool state) = 0;
    // Bus arrangements and setupProcessing belong before setActive(1), and setProcessing(1) after
    // it; stopping runs in reverse, setProcessing(0) and then setActive(0).
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};
inline constexpr InterfaceId kIComponentIid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};

// ---- processing ----

namespace speaker {
// One bit stands for one speaker, so the number of set bits is the channel count: kStereo is 3,
// bits 0 and 1, hence two channels. Mono has its own bit, 19; bit 0 alone would mean the left
// speaker.
inline constexpr SpeakerArrangement kMono = 1ull << 19;
inline constexpr SpeakerArrangement kStereo = 3;
}  // namespace speaker

enum ProcessModes : std::int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : std::int32_t { kSample32 = 0, kSample64 = 1 };

struct ProcessSetup {
    std::int32_t process_mode;
    std::int32_t symbolic_sample_size;
    // An upper bound for num_samples in later process calls, on which plug-ins size their buffers;
    // a larger block needs a new setup first.
    std::int32_t max_samples_per_block;
    double sample_rate;
};

struct AudioBusBuffers {
    std::int32_t num_channels;
    // Bit n marks channel n as silent, so 3 means both channels of a stereo bus.
    std::uint64_t silence_flags;
    // One pointer seen as two types: symbolic_sample_size in ProcessData tells which applies. It
    // leads to num_channels channel pointers.
    union {
        float** channel_buffers32;
        double** channel_buffers64;
    };
};

struct Chord {
    std::uint8_t key_note;
    std::uint8_t root_note;
    std::int16_t chord_mask;
};

struct FrameRate {
    std::uint32_t frames_per_second;
    std::uint32_t flags;
};

struct ProcessContext {
    // Bits 1 to 3 describe the transport; the "Valid" bits say which of the fields below are
    // filled in. Playing with a known tempo and time signature gives 2 + 1024 + 8192 = 9218. The
    // sample rate and project_time_samples have no such bit and must always be set.
    enum StatesAndFlags : std::uint32_t {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kContTimeValid = 1 << 17,
        kProjectTimeMusicValid = 1 << 9,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTempoValid = 1 << 10,
        kTimeSigValid = 1 << 13,
        kChordValid = 1 << 18,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
    };
    std::uint32_t state;
    double sample_rate;
    TSamples project_time_samples;
    std::int64_t system_time;
    TSamples continous_time_samples;
    // Counted in quarter notes, not beats of the time signature: at a steady 120 per minute and
    // 48000 Hz a quarter lasts 24000 samples, so sample 96000 is 4.0.
    TQuarterNotes project_time_music;
    TQuarterNotes bar_position_music;
    TQuarterNotes cycle_start_music;
    TQuarterNotes cycle_end_music;
    double tempo;
    std::int32_t time_sig_numerator;
    std::int32_t time_sig_denominator;
    Chord chord;
    std::int32_t smpte_offset_subframes;
    FrameRate frame_rate;
    std::int32_t samples_to_next_clock;
};

// The changes of one parameter within one block. Offsets count samples from the block's start and
// values are normalized to 0..1.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual std::int32_t getPointCount() = 0;
    virtual tresult getPoint(std::int32_t index, std::int32_t& sample_offset, ParamValue& value) = 0;
    // index is an output: it receives the position at which the point was stored.
    virtual tresult addPoint(std::int32_t sample_offset, ParamValue value, std::int32_t& index) = 0;
};
inline constexpr InterfaceId kIParamValueQueueIid{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};

class IParameterChanges : public FUnknown {
public:
    virtual std::int32_t getParameterCount() = 0;
    // The queue still belongs to the list and comes without a reference for the caller, so it must
    // not be passed to ComPtr::adopt; the extra release would destroy it early. The same goes for
    // addParameterData.
    virtual IParamValueQueue* getParameterData(std::int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, std::int32_t& index) = 0;
};
inline constexpr InterfaceId kIParameterChangesIid{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};

struct NoteOnEvent {
    std::int16_t channel;
    std::int16_t pitch;
    float tuning;
    float velocity;
    std::int32_t length;
    std::int32_t note_id;
};

// The order differs from NoteOnEvent: here velocity precedes note_id and tuning comes last, so
// neither record can be read as the other.
struct NoteOffEvent {
    std::int16_t channel;
    std::int16_t pitch;
    float velocity;
    std::int32_t note_id;
    float tuning;
};

struct DataEvent {
    std::uint32_t size;
    std::uint32_t type;
    // Borrowed memory: the event carries only the pointer, so the bytes must outlive the process
    // call that uses it.
    const std::uint8_t* bytes;
};

struct NoteExpressionTextEvent {
    std::uint32_t type_id;
    std::int32_t note_id;
    std::uint32_t text_len;
    const char16* text;
};

// On a 64-bit build this is 48 bytes: 20 of header, padded to 24 for the pointers inside the
// union, then 24 for the union itself.
struct Event {
    enum EventTypes : std::uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1, kDataEvent = 2 };
    std::int32_t bus_index;
    std::int32_t sample_offset;
    TQuarterNotes ppq_position;
    std::uint16_t flags;
    // Selects the union member to read; check it before touching any of them.
    std::uint16_t type;
    union {
        NoteOnEvent note_on;
        NoteOffEvent note_off;
        DataEvent data;
        NoteExpressionTextEvent note_expression_text;  // the largest kind: sets the record's size
    };
};

class IEventList : public FUnknown {
public:
    virtual std::int32_t getEventCount() = 0;
    virtual tresult getEvent(std::int32_t index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};
inline constexpr InterfaceId kIEventListIid{0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44};

// num_inputs and num_outputs count buses, not channels: one stereo output is num_outputs 1 with
// num_channels 2. A call with num_samples 0 is legitimate and delivers parameter changes without
// audio.
struct ProcessData {
    std::int32_t process_mode;
    std::int32_t symbolic_sample_size;
    std::int32_t num_samples;
    std::int32_t num_inputs;
    std::int32_t num_outputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* input_parameter_changes;
    IParameterChanges* output_parameter_changes;
    IEventList* input_events;
    IEventList* output_events;
    ProcessContext* process_context;
};

class IAudioProcessor : public FUnknown {
public:
    // A plug-in may refuse and keep a layout of its own, so the arrangement in force is the one
    // getBusArrangement reports afterwards.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, std::int32_t num_ins, SpeakerArrangement* outputs,
                                       std::int32_t num_outs) = 0;
    virtual tresult getBusArrangement(BusDirection dir, std::int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(std::int32_t symbolic_sample_size) = 0;
    virtual std::uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    // 0 means no tail and the largest 32-bit value an endless one, so the result cannot simply be
    // added to a sample position.
    virtual std::uint32_t getTailSamples() = 0;
};
inline constexpr InterfaceId kIAudioProcessorIid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};

// ---- edit controller ----

struct ParameterInfo {
    enum ParameterFlags : std::int32_t {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    // A number the plug-in chooses, not a position: getParameterInfo takes an index, while the
    // value methods take this id.
    ParamID id;
    String128 title;
    String128 short_title;
    String128 units;
    // 0 means continuous; n means n + 1 distinct values. With 3 steps, normalized 0.5 becomes
    // min(3, floor(0.5 * 4)) = 2.
    std::int32_t step_count;
    ParamValue default_normalized_value;
    UnitID unit_id;
    std::int32_t flags;
};

// Implemented by the host and called by the controller when the user turns a control in the
// editor. beginEdit and endEdit bracket the performEdit calls of one gesture, so that it can be
// recorded as a unit.
class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue value_normalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(std::int32_t flags) = 0;
};
inline constexpr InterfaceId kIComponentHandlerIid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};

class IPlugView;  // editor views, below

class IEditController : public IPluginBase {
public:
    // Takes the component's state, not the controller's own, so that the displayed values follow
    // the processor. A stream the component has just read or written stands at its end and must be
    // rewound first.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual std::int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(std::int32_t param_index, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue& value_normalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue value_normalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plain_value) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    // Changes the controller's copy only. The processor learns of a new value through
    // input_parameter_changes, so a host has to deliver both.
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // The view comes with a reference for the caller; null means there is no editor.
    virtual IPlugView* createView(FIDString name) = 0;
};
inline constexpr InterfaceId kIEditControllerIid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};

// VST3 has no input event for MIDI controllers, so the host asks which parameter a controller
// drives and sends a parameter change instead. Numbers beyond 127 stand for channel messages: 128
// is aftertouch and 129 pitch bend.
class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(std::int32_t bus_index, std::int16_t channel, CtrlNumber midi_controller,
                                                ParamID& id) = 0;
};
inline constexpr InterfaceId kIMidiMappingIid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};

// ---- messages and connections ----

class IAttributeList : public FUnknown {
public:
    virtual tresult setInt(AttrID id, std::int64_t value) = 0;
    virtual tresult getInt(AttrID id, std::int64_t& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const char16* string) = 0;
    // The size is in bytes, not characters: a String128 is 256.
    virtual tresult getString(AttrID id, char16* string, std::uint32_t size_in_bytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, std::uint32_t size_in_bytes) = 0;
    // Hands out a pointer into the list's own storage, so the data has to be copied if it is to
    // outlive the list or a later change.
    virtual tresult getBinary(AttrID id, const void*& data, std::uint32_t& size_in_bytes) = 0;
};
inline constexpr InterfaceId kIAttributeListIid{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    // The list belongs to the message and comes without a reference to release.
    virtual IAttributeList* getAttributes() = 0;
};
inline constexpr InterfaceId kIMessageIid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};

class IConnectionPoint : public FUnknown {
public:
    // Each side is told about the other, so joining component and controller takes two calls, and
    // parting them takes two disconnect calls before either is terminated.
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};
inline constexpr InterfaceId kIConnectionPointIid{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1};

// ---- host context ----

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    // Plug-ins call this to obtain an IMessage or IAttributeList made by the host, since they send
    // messages without implementing those types themselves.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};
inline constexpr InterfaceId kIHostApplicationIid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};

class IPlugInterfaceSupport : public FUnknown {
public:
    virtual tresult isPlugInterfaceSupported(const TUID iid) = 0;
};
inline constexpr InterfaceId kIPlugInterfaceSupportIid{0x4FB58B9E, 0x9EAA4E0F, 0xAB361C1C, 0xCCB56FEA};

// ---- editor views ----

struct ViewRect {
    // Edges rather than a size: width is right - left, so a view of 800 by 600 at the origin is 0,
    // 0, 800, 600.
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// The platform type of an X11 parent window: `attached` receives the XID.
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // For X11 the window number itself is cast to the pointer type; passing the address of a
    // variable that holds it would be wrong.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, std::int16_t key_code, std::int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, std::int16_t key_code, std::int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* new_size) = 0;
    virtual tresult onFocus(TBool state) = 0;
    // Belongs before attached: a Linux plug-in queries the frame for IRunLoop and may need it as
    // soon as it opens its window. A null frame detaches the view from the host.
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    // Adjusts the proposed rectangle in place to the nearest size the view accepts.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};
inline constexpr InterfaceId kIPlugViewIid{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29};

class IPlugFrame : public FUnknown {
public:
    // A request from the plug-in: the host resizes its window and then confirms with onSize on the
    // same view.
    virtual tresult resizeView(IPlugView* view, ViewRect* new_size) = 0;
};
inline constexpr InterfaceId kIPlugFrameIid{0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3};

// The Linux run loop a host offers through its frame: plug-ins register
// file descriptors to watch and timers, and the host calls them back on the
// thread that owns the view.
using FileDescriptor = int;
using TimerInterval = std::uint64_t;  // milliseconds

class IEventHandler : public FUnknown {
public:
    // Receives the descriptor because one handler may be registered for several.
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};
inline constexpr InterfaceId kIEventHandlerIid{0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};
inline constexpr InterfaceId kITimerHandlerIid{0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Names only the handler, so a host must find the registration by that pointer, and needs the
    // pointer to stay valid until this call.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};
inline constexpr InterfaceId kIRunLoopIid{0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389};

}  // namespace velmora::vst3
