// Writing analyses into clips, and the tempo and key edits.

#include "app/media/clip_analysis_edits.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

// Applies analyses, tempo edits and key shifts to a Clip in place and checks which fields change.
// The clip built here starts with a source length of 3 beats, a value the tests can tell apart
// from one worked out from a file. Parts missing from an analysis must leave the clip's fields
// alone, and values out of range are clamped instead of refused.
Clip audio_clip() {
    Clip clip;
    clip.id = 1;
    clip.audio_path = "take.wav";
    clip.audio_source_beats = 3.0f;
    return clip;
}

TEST(ApplyClipAnalysis, WritesEachPartItHolds) {
    testing::TempFolder temp;
    // Four seconds of audio: 8 beats at 120 BPM.
    testing::write_floats(temp / "take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000,
                          std::vector<float>(48000 * 4, 0.1f));
    Clip clip = audio_clip();
    clip.audio_key = 4;
    clip.audio_key_source = 2;  // an earlier manual shift
    apply_clip_analysis(clip, temp / "take.wav", ClipAnalysis{120.0f, MusicalKey{9, true}, 20.0f});
    EXPECT_EQ(clip.audio_key, 9);
    EXPECT_TRUE(clip.audio_key_minor);
    // The detected key becomes both the current key and the material's own, so the earlier shift
    // from 2 to 4 is forgotten.
    EXPECT_EQ(clip.audio_key_source, 9);
    EXPECT_EQ(clip.audio_bpm, 120.0f);
    ASSERT_TRUE(clip.audio_source_beats.has_value());
    EXPECT_NEAR(*clip.audio_source_beats, 8.0f, 1e-4);
    // Sharp material is played lower: the field transposes playback.
    EXPECT_EQ(clip.audio_fine_pitch_cents, -20.0f);
}

TEST(ApplyClipAnalysis, KeepsWhatTheAnalysisLacksAndClampsWhatItHolds) {
    Clip clip = audio_clip();
    clip.audio_key = 4;
    clip.audio_bpm = 90.0f;
    clip.audio_fine_pitch_cents = 12.0f;
    // An empty analysis and no path: nothing may be written.
    apply_clip_analysis(clip, std::nullopt, ClipAnalysis{});
    EXPECT_EQ(clip.audio_key, 4);
    EXPECT_EQ(clip.audio_bpm, 90.0f);
    EXPECT_EQ(clip.audio_fine_pitch_cents, 12.0f);

    // A file whose length cannot be read leaves the source length alone.
    apply_clip_analysis(clip, std::filesystem::path("/nonexistent/take.wav"), ClipAnalysis{250.0f, {}, -150.0f});
    // 250 BPM is held to the upper bound of 200.
    EXPECT_EQ(clip.audio_bpm, 200.0f);
    EXPECT_EQ(clip.audio_source_beats, 3.0f);
    // The sign is flipped before the clamp matters: -150 becomes 150, which is held to 100.
    EXPECT_EQ(clip.audio_fine_pitch_cents, 100.0f);
}

TEST(SetAudioClipBpm, ClampsAndKeepsAVeryShortFileAboveZeroBeats) {
    testing::TempFolder temp;
    testing::write_floats(temp / "click.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, {0.5f});
    Clip clip = audio_clip();
    // 30 BPM is raised to 60, one beat a second. The file's single frame lasts about 0.00002 s and
    // so as many beats, which is lifted to the floor of 0.001.
    set_audio_clip_bpm(clip, 30.0f, temp / "click.wav");
    EXPECT_EQ(clip.audio_bpm, 60.0f);
    ASSERT_TRUE(clip.audio_source_beats.has_value());
    EXPECT_NEAR(*clip.audio_source_beats, 0.001f, 1e-6);
}

TEST(ShiftClipKey, RemembersTheMaterialsKeyFromTheFirstShift) {
    Clip clip = audio_clip();
    clip.audio_key = 0;
    // Keys wrap within 0 to 11, so 0 - 1 gives 11.
    shift_clip_key(clip, -1);
    EXPECT_EQ(clip.audio_key, 11);
    EXPECT_EQ(clip.audio_key_source, 0);
    // 11 + 3 = 14 wraps to 2. The source key stays at 0 because it was already recorded.
    shift_clip_key(clip, 3);
    EXPECT_EQ(clip.audio_key, 2);
    EXPECT_EQ(clip.audio_key_source, 0);

    Clip keyless = audio_clip();
    // With no key set the shift counts from 0, and there is no original key to remember.
    shift_clip_key(keyless, 2);
    EXPECT_EQ(keyless.audio_key, 2);
    EXPECT_FALSE(keyless.audio_key_source.has_value());
    // 2 - 26 = -24, two whole octaves below 0, still wraps to 0.
    shift_clip_key(keyless, -26);
    EXPECT_EQ(keyless.audio_key, 0);
}

}  // namespace
}  // namespace velmora
