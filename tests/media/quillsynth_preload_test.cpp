// Sampler samples decoded into the shared cache ahead of their notes.

#include "app/media/quillsynth_preload.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::TempFolder;

// The cache is later looked up by this same path text, so the sample carries path.string()
// exactly; the name plays no part in the checks.
QuillSynthSample sample_at(const std::filesystem::path& path) {
    QuillSynthSample sample;
    sample.path = path.string();
    sample.name = path.filename().string();
    return sample;
}

TEST(PreloadQuillSynthSamples, DecodesWhatTheCacheLacksUnderTheStoredPathText) {
    TempFolder kit;
    testing::write_shorts(kit / "kick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, {16384, -16384, 0});
    testing::write_floats(kit / "snare.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, {0.5f, -0.5f});
    testing::write_text(kit / "broken.wav", "not audio");
    // Five samples but only two files that decode: kick.wav is listed twice, broken.wav is text
    // and missing.wav was never written. The failures sit between good ones, so a preload that
    // stopped at the first would miss the snare.
    const std::vector<QuillSynthSample> samples{sample_at(kit / "kick.wav"), sample_at(kit / "broken.wav"),
                                                sample_at(kit / "snare.flac"), sample_at(kit / "kick.wav"),
                                                sample_at(kit / "missing.wav")};
    Locked<AudioCache> cache(new_audio_cache(kAppCacheBytes, kAppCacheEntries));

    preload_quillsynth_samples(samples, cache);

    auto locked = cache.lock();
    // The repeated kick shares one entry, and neither failure leaves one behind.
    EXPECT_EQ(locked->entry_count(), 2u);
    const SharedAudio kick = locked->get((kit / "kick.wav").string());
    ASSERT_TRUE(kick);
    EXPECT_EQ(kick->sample_rate, 48000u);
    // 16-bit values are scaled by 1/32768, so 16384 becomes 0.5 and -16384 becomes -0.5.
    EXPECT_EQ(kick->samples, (std::vector<float>{0.5f, -0.5f, 0.0f}));
    const SharedAudio snare = locked->get((kit / "snare.flac").string());
    ASSERT_TRUE(snare);
    EXPECT_EQ(snare->channels, 2u);
    EXPECT_FALSE(locked->get((kit / "broken.wav").string()));
}

TEST(PreloadQuillSynthSamples, ACachedSampleIsNotDecodedAgain) {
    TempFolder kit;
    testing::write_shorts(kit / "kick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, {16384});
    Locked<AudioCache> cache(new_audio_cache(kAppCacheBytes, kAppCacheEntries));
    // Contents and rate differ on purpose from the file's single 0.5 sample at 48000.
    const auto cached = std::make_shared<const DecodedAudio>(DecodedAudio{{0.25f, 0.25f}, 1, 22050});
    cache.lock()->insert((kit / "kick.wav").string(), cached);

    preload_quillsynth_samples(std::vector<QuillSynthSample>{sample_at(kit / "kick.wav")}, cache);

    // Compares shared pointers, not samples, so even an identical fresh decode put in its place
    // would fail here.
    EXPECT_EQ(cache.lock()->get((kit / "kick.wav").string()), cached);
}

}  // namespace
}  // namespace velmora
