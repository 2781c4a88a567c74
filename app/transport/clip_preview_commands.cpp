// Previewing a clip's file on the default output device, independently of
// the engine and the transport.

#include <utility>

#include "app/core/regular_file.h"
#include "app/live/sound_player.h"
#include "app/media/audio_decode.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/transport/clip_preview_commands.h"

namespace velmora {

Result<void> start_clip_preview(DawApp& app, const Clip& clip) {
    stop_clip_preview(app);
    const std::optional<std::filesystem::path> path = resolve_clip_audio_path(app, clip);
    if (!path) return fail("Clip has no audio file");
    Result<RegularFile> file = open_regular_file(*path);
    if (!file) return fail(open_error_text(*path, file.error()));
    Result<std::unique_ptr<SoundPlayer>> player = SoundPlayer::open(*app.live.audio_devices, kPreviewClientName);
    if (!player) return fail(player.error());
    // The whole file is decoded here, before the stream starts: decoding in
    // the device's callback would stall every client of a JACK graph. The
    // content decides the format, whatever the name says.
    Result<DecodedAudio> sound = decode_opened_audio(*file);
    if (!sound) return fail(sound.error());
    Result<void> started =
        (*player)->start(*sound, SoundOptions{.gain = clip.audio_gain, .repeat = app.live.preview_loop});
    if (!started) return fail(started.error());
    app.live.preview_player = std::move(*player);
    app.live.preview_clip_id = clip.id;
    return {};
}

void stop_clip_preview(DawApp& app) {
    app.live.preview_player.reset();
    app.live.preview_clip_id.reset();
}

bool clip_preview_playing(const DawApp& app) {
    if (!app.live.preview_player) return false;
    const auto* player = dynamic_cast<const SoundPlayer*>(app.live.preview_player.get());
    return player == nullptr || !player->finished();
}

}  // namespace velmora
