// The audio take of a recording: the input stream and the take file it
// streams into, opened at the start; the "Recording" clip once it ends.

#include <algorithm>
#include <chrono>

#include "app/core/logging.h"
#include "app/live/device_choice.h"
#include "app/live/recorded_clips.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_analysis_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/shell/edit_project.h"
#include "app/transport/audio_take_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

constexpr const char* kUnsupportedInputFormat = "Unsupported input sample format";
constexpr const char* kAudioFolderName = "audio";

}  // namespace

// Everything is built in locals and moved into app.live only after the stream has started, so a
// failure on the way leaves the previous stream and take in place.
Result<void> open_input_stream(DawApp& app) {
    const Result<AudioDeviceInfo> device = choose_input_device(*app.live.audio_devices, app.settings.input_device);
    if (!device) return fail(device.error());
    if (device->format != DeviceSampleFormat::Float32 && device->format != DeviceSampleFormat::Int16) {
        return fail(kUnsupportedInputFormat);
    }
    AudioStreamRequest request;
    request.device_name = device->name;
    // A device that reports no input channels is still asked for one.
    request.channels = std::max<std::uint32_t>(device->input_channels, 1);
    request.sample_rate = choose_stream_rate(std::max<std::uint32_t>(app.settings.sample_rate, 1), *device);
    request.frames = stream_buffer_frames(app);
    request.format = device->format;
    request.client_name = kInputClientName;
    // Shared by the device callback, which fills it, and the writer, which empties it into the
    // file.
    auto capture = std::make_shared<AudioInputCapture>(request.channels, request.sample_rate);
    Result<std::unique_ptr<AudioStream>> stream =
        app.live.audio_devices->open_input(request, capture_input_callback(capture, device->format));
    if (!stream) return fail(stream.error());
    // The take is written at the rate the device really runs at.
    const std::uint32_t rate = (*stream)->sample_rate();

    const Result<std::filesystem::path> project_folder = ensure_project_folder(app);
    if (!project_folder) return fail(project_folder.error());
    Result<TakeFile> file =
        create_take_file(*project_folder / kAudioFolderName, take_stamp(std::chrono::system_clock::now()));
    if (!file) return fail(file.error());
    Result<std::unique_ptr<AudioTakeWriter>> writer = AudioTakeWriter::start(std::move(*file), capture, rate);
    if (!writer) return fail(writer.error());

    // Armed once the writer exists and before the stream starts, so that the first blocks do not
    // arrive at an unarmed capture.
    capture->armed.store(true, std::memory_order_relaxed);
    // On failure the writer goes with this call and removes its empty file.
    const Result<void> started = (*stream)->start();
    if (!started) return fail(started.error());
    app.engine->recording_state.with([&](RecordingState& state) {
        state.channels = capture->channels;
        // Kept at 1 or more, so the recording state never holds a rate of 0.
        state.sample_rate = std::max<std::uint32_t>(rate, 1);
    });
    // The stream is replaced before the take: an earlier stream is released while its writer still
    // exists.
    app.live.input_stream = std::move(*stream);
    app.live.audio_take = std::move(*writer);
    return {};
}

Result<std::string> finish_audio_recording(DawApp& app, std::size_t track, float start_beat) {
    if (!app.live.audio_take) return std::string{};
    // Moved out first, so app.live holds no take whichever way this returns, and a second call
    // ends at the check above.
    const std::unique_ptr<AudioTakeWriter> take = std::move(app.live.audio_take);
    const Result<FinishedTake> finished = take->finish();
    if (!finished) return fail(finished.error());
    // Lost frames are only logged; the frames that were written still become a clip.
    if (finished->lost_frames > 0) {
        log_target(kLogDawApp)
            ->error("audio input error: {} frames lost, the recording could not be written fast enough",
                    finished->lost_frames);
    }
    // An empty take adds no clip, but the reason writing stopped, if there is one, still reaches
    // the caller.
    if (finished->frames == 0) return finished->write_error;

    // The length in beats uses the project's tempo at this moment, not the one at the start of the
    // recording.
    const float beats = recorded_audio_beats(finished->frames, finished->sample_rate, app.project.tempo_bpm);
    // Taken before the edit because the analysis request and the selection below need the same id.
    const std::uint64_t id = next_clip_id(app);
    const bool added = edit_project(app, EngineChange::new_audio(), [&](ProjectState& edited) {
        // The track may have been removed during the recording; returning false then adds no clip,
        // and the selection stays as it was.
        if (track >= edited.tracks.size()) return false;
        edited.tracks[track].clips.push_back(
            new_recorded_audio_clip(id, track, start_beat, beats, finished->file_name));
        return true;
    });
    if (!added) return finished->write_error;
    // The edit appended the clip, so it is the last of its track. When its path does not resolve,
    // only the analysis is skipped; the clip is still selected.
    if (const auto path = resolve_clip_audio_path(app, app.project.tracks[track].clips.back()))
        request_clip_analysis(app, id, *path);
    app.selected_track = track;
    app.selected_clip = id;
    return finished->write_error;
}

}  // namespace velmora
