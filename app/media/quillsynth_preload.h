#pragma once
// Putting the sampler's sample files into the decoded-audio cache before a
// note needs them, so the audio side finds them there.

#include <span>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/model/quillsynth_state.h"

namespace velmora {

// Each sample the cache lacks is decoded, keyed by its path text exactly as
// stored; one already cached is not decoded again. The cache's lock is taken
// only to look up and to insert, never while decoding, so the audio side is
// not kept from the cache by a large folder. Files that cannot be decoded
// are left out.
void preload_quillsynth_samples(std::span<const QuillSynthSample> samples, Locked<AudioCache>& cache);

}  // namespace velmora
