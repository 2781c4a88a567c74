// Previewing a clip's file on the default output device, independently of
// the engine and the transport.

#include <utility>

#include "app/core/regular_file.h"
#include "app/live/sound_player.h"
#include "app/media/audio_decode.h"
#include "app/shell/daw_app.h"

namespace velmora {

Result<void> DawApp::start_clip_preview(const Clip& clip) {
    stop_clip_preview();
    const std::optional<std::filesystem::path> path = resolve_clip_audio_path(clip);
    if (!path) return fail("Clip has no audio file");
    Result<RegularFile> file = open_regular_file(*path);
    if (!file) return fail(open_error_text(*path, file.error()));
    Result<std::unique_ptr<SoundPlayer>> player = SoundPlayer::open(*audio_devices, kPreviewClientName);
    if (!player) return fail(player.error());
    // The whole file is decoded here, before the stream starts: decoding in
    // the device's callback would stall every client of a JACK graph. The
    // content decides the format, whatever the name says.
    Result<DecodedAudio> sound = decode_opened_audio(*file);
    if (!sound) return fail(sound.error());
    Result<void> started = (*player)->start(*sound, SoundOptions{.gain = clip.audio_gain, .repeat = preview_loop});
    if (!started) return fail(started.error());
    preview_player = std::move(*player);
    preview_clip_id = clip.id;
    return {};
}

void DawApp::stop_clip_preview() {
    preview_player.reset();
    preview_clip_id.reset();
}

}  // namespace velmora
