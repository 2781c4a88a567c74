/*
 * Decodes the built-in WAV bytes and hands the audio to a SoundPlayer kept in app.live. The player
 * is stored only after both steps succeed, so a failure leaves an earlier one in place.
 */
#include "app/live/sound_player.h"
#include "app/live/startup_sound_wav.h"
#include "app/media/audio_decode.h"
#include "app/shell/daw_app.h"
#include "app/transport/startup_sound_commands.h"

namespace velmora {

Result<void> play_startup_sound(DawApp& app) {
    Result<DecodedAudio> sound = decode_audio_bytes(startup_sound_wav());
    if (!sound) return fail(sound.error());
    Result<std::unique_ptr<SoundPlayer>> playing =
        SoundPlayer::play(*app.live.audio_devices, *sound, kStartupClientName);
    if (!playing) return fail(playing.error());
    app.live.startup_sound = std::move(*playing);
    return {};
}

}  // namespace velmora
