#pragma once
// The extension tables besides "clap.params" (see clap_params.h), and text
// made safe for a one-line log entry.

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/state.h>

#include <string>
#include <string_view>

namespace velmora::probe {

extern const clap_plugin_state_t kStateExtension;
extern const clap_plugin_audio_ports_t kAudioPortsExtension;
extern const clap_plugin_note_ports_t kNotePortsExtension;
extern const clap_plugin_latency_t kLatencyExtension;
extern const clap_plugin_gui_t kGuiExtension;
// "clap.timer-support" and "clap.posix-fd-support" as the plug-in answers
// them (their callbacks drive the editor).
extern const void* const kTimerSupportExtension;
extern const void* const kPosixFdSupportExtension;

// `text` (or "(null)") with line breaks, quotes and other non-printing bytes
// replaced by '?', so one call stays one line.
std::string printable(const char* text);

}  // namespace velmora::probe
