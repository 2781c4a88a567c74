// Filling the shared decoded-audio cache before playback, renders and
// recordings need it.

#include "app/media/audio_path_key.h"
#include "app/media/audio_decode.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// Decodes the file under `key` unless the cache holds it (a hit also makes
// it the most recently used). The decode runs without the lock: while it is
// held the audio side skips every cached sound, so a long decode during
// playback would be heard as a gap. A file that fails is left out and tried
// again at the next preload.
void preload_file(Locked<AudioCache>& cache, const std::string& key, const std::filesystem::path& path) {
    if (cache.lock()->get(key)) return;
    SharedAudio audio = load_audio_file(path);
    if (!audio) return;
    auto locked = cache.lock();
    if (!locked->get(key)) locked->insert(key, std::move(audio));
}

}  // namespace

void DawApp::preload_clip_audio(Locked<AudioCache>& cache) const {
    for (const Track& track : project.tracks) {
        for (const Clip& clip : track.clips) {
            if (clip.is_midi) continue;
            const auto path = resolve_clip_audio_path(clip);
            if (!path) continue;
            preload_file(cache, audio_path_key(*path), *path);
        }
        // Sampler samples are keyed and read by their path as stored.
        if (track.quillsynth) {
            for (const QuillSynthSample& sample : track.quillsynth->samples) {
                preload_file(cache, sample.path, std::filesystem::path(sample.path));
            }
        }
    }
}

}  // namespace velmora
