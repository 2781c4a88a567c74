// Feeds arbitrary bytes to the decoder of every file that is not named
// ".wav": libsndfile, which recognises WAV, FLAC and Ogg Vorbis by their
// content. The file is named ".mp3", as a user's MP3 file would be, so that
// content libsndfile does not recognise goes to its MPEG decoder too.
// Beyond crashes and memory faults it checks that decoded audio holds whole
// frames of at least one channel.

#include <cstdint>

#include "app/media/audio_decode.h"
#include "support/temp_folder.h"
#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::fuzzing::check;
    static const velmora::testing::TempFolder scratch;
    static const std::filesystem::path path = scratch / "input.mp3";
    velmora::fuzzing::write_input_file(path, data, size);

    const velmora::Result<velmora::DecodedAudio> audio = velmora::decode_audio_file(path);
    if (!audio) return 0;
    check(audio->channels >= 1 && audio->samples.size() % audio->channels == 0);
    return 0;
}
