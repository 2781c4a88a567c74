/*
 * Describes the probe's audio ports, note ports and latency to the host. The answers follow from
 * the instance's fixed instrument flag and the no_output switch, not from its life stage. Each get
 * function accepts just the indexes its count function announces, so the two must change together.
 * The extension tables at the end are what plugin.get_extension returns, and printable prepares
 * host text for the log.
 */
#include <cstring>

#include "clap_extensions.h"
#include "clap_instance.h"
#include "probe_env.h"
#include "probe_log.h"
#include "probe_text.h"

namespace velmora::probe {
namespace {

constexpr clap_id kAudioInputId = 0;
constexpr clap_id kAudioOutputId = 1;
// Note ports have their own id space, so 0 may repeat the audio input's id.
constexpr clap_id kNoteInputId = 0;

// "no_output" declares no output port: a plug-in that only passes MIDI on.
uint32_t audio_port_count(const Instance& instance, bool is_input) {
    // The switch is read again on each call and affects outputs alone; an instrument differs from
    // an effect only in lacking the input.
    if (!is_input) return failure_enabled("no_output") ? 0 : 1;
    return instance.instrument ? 0 : 1;
}

uint32_t CLAP_ABI audio_count(const clap_plugin_t* plugin, bool is_input) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("audio_ports.count");
        return 0;
    }
    const uint32_t count = audio_port_count(*instance, is_input);
    note(*instance, "audio_ports.count", format("is_input=%d count=%u", is_input ? 1 : 0, count));
    return count;
}

bool CLAP_ABI audio_get(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("audio_ports.get");
        return false;
    }
    // Using the shared count also refuses index 0 where no port exists, such as an instrument's
    // input or the output under no_output.
    const bool ok = info != nullptr && index < audio_port_count(*instance, is_input);
    if (ok) {
        std::memset(info, 0, sizeof *info);
        info->id = is_input ? kAudioInputId : kAudioOutputId;
        copy_ascii(info->name, sizeof info->name, is_input ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        // Must agree with the port type below, since CLAP_PORT_STEREO means two channels.
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        // The effect may run in place: output i is computed from input i alone.
        const bool paired = !instance->instrument;
        // Each port of the effect names the opposite one: the input, id 0, reports 1 and the
        // output, id 1, reports 0. An instrument has no input to share a buffer with.
        info->in_place_pair = paired ? (is_input ? kAudioOutputId : kAudioInputId) : CLAP_INVALID_ID;
    }
    note(*instance, "audio_ports.get",
         ok ? format("index=%u is_input=%d id=%u channels=2 result=1", index, is_input ? 1 : 0, info->id)
            : format("index=%u is_input=%d result=0", index, is_input ? 1 : 0));
    return ok;
}

uint32_t CLAP_ABI note_count(const clap_plugin_t* plugin, bool is_input) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("note_ports.count");
        return 0;
    }
    // Effects get the note input as well; neither kind has a note output.
    const uint32_t count = is_input ? 1 : 0;
    note(*instance, "note_ports.count", format("is_input=%d count=%u", is_input ? 1 : 0, count));
    return count;
}

bool CLAP_ABI note_get(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("note_ports.get");
        return false;
    }
    // Mirrors note_count: input index 0 is the single port.
    const bool ok = info != nullptr && is_input && index == 0;
    if (ok) {
        std::memset(info, 0, sizeof *info);
        info->id = kNoteInputId;
        // The supported dialects are a bit mask and the preferred one must be among them. Only the
        // CLAP bit is set, so MIDI is not offered.
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        copy_ascii(info->name, sizeof info->name, "Notes");
    }
    note(*instance, "note_ports.get",
         ok ? format("index=%u is_input=1 id=%u dialects=clap result=1", index, kNoteInputId)
            : format("index=%u is_input=%d result=0", index, is_input ? 1 : 0));
    return ok;
}

uint32_t CLAP_ABI latency_get(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("latency.get");
        return 0;
    }
    // A constant zero, independent of stage and sample rate: the host has no delay to compensate.
    note(*instance, "latency.get", "result=0");
    return 0;
}

}  // namespace

const clap_plugin_audio_ports_t kAudioPortsExtension = {audio_count, audio_get};
const clap_plugin_note_ports_t kNotePortsExtension = {note_count, note_get};
const clap_plugin_latency_t kLatencyExtension = {latency_get};

// Keeps host text from breaking the one-line log format: a newline or a quote becomes '?', one for
// one, so the length is unchanged. Bytes above 0x7f pass, which leaves UTF-8 intact.
std::string printable(const char* text) {
    if (text == nullptr) return "(null)";
    std::string out(text);
    for (char& c : out) {
        // Where char is signed, a byte above 0x7f would be negative and wrongly count as below
        // 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"') c = '?';
    }
    return out;
}

}  // namespace velmora::probe
