// Filling the shared decoded-audio cache before playback, renders and
// recordings need it.

#include "app/arranger/audio_clip_paths.h"
#include "app/arranger/audio_decode.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// Decodes the file under `key` unless the cache holds it (a hit also makes
// it the most recently used). The lock stays held while decoding: the audio
// side only ever tries it, so it is never kept waiting. A file that fails is
// left out and tried again at the next preload.
void preload_file(Locked<AudioCache>& cache, const std::string& key, const std::filesystem::path& path) {
    auto locked = cache.lock();
    if (locked->get(key)) return;
    if (SharedAudio audio = load_audio_file(path)) locked->insert(key, std::move(audio));
}

}  // namespace

void DawApp::preload_clip_audio(Locked<AudioCache>& cache) const {
    for (const Track& track : tracks) {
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
