/*
 * Checks how a clip is read from and written to JSON: which values omitted keys take, that the set
 * fields survive a round trip, and which input is refused with which message and position. A read
 * gives either a clip or an error text, so the tests that go on to use the clip assert success
 * first. The tests of defaults share one text that holds just the required keys. Besides the keyed
 * form, a clip can be read from an array whose values follow a fixed order.
 */
#include <gtest/gtest.h>

#include "app/model/clip.h"
#include "app/model/json_codec.h"

namespace velmora {
namespace {

constexpr const char* kSmallestClip = R"({"id": 7, "track": 1, "start_beats": 4, "length_beats": 2, "is_midi": false})";

TEST(ClipJson, SmallestClipReadsWithDefaults) {
    const auto clip = json::from_json<Clip>(kSmallestClip);
    ASSERT_TRUE(clip.ok()) << clip.error();
    Clip expected;
    expected.id = 7;
    expected.track = 1;
    expected.start_beats = 4.0f;
    expected.length_beats = 2.0f;
    EXPECT_EQ(*clip, expected);
    // The equality above would accept any default, because both sides take theirs from Clip, so
    // some of them are pinned to fixed values here.
    EXPECT_TRUE(clip->midi_notes.empty());
    EXPECT_EQ(clip->audio_path, std::nullopt);
    EXPECT_EQ(clip->audio_stretch_mode, AudioStretchMode::Stretch);
    EXPECT_EQ(clip->audio_formant_scale, 1.0f);
}

// Without these keys a clip must still play as recorded: at unity gain and
// normal speed, not silent and at the slowest time factor.
TEST(ClipJson, MissingGainAndTimeFactorKeepTheClipAudible) {
    const auto clip = json::from_json<Clip>(kSmallestClip);
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(clip->audio_gain, 1.0f);
    EXPECT_EQ(clip->audio_time_mul, 1.0f);
    // Values are taken by position: id, track, start, length, is_midi. The array stops there, and
    // the remaining fields take their defaults as with missing keys.
    const auto array_form = json::from_json<Clip>("[7, 1, 4, 2, false]");
    ASSERT_TRUE(array_form.ok()) << array_form.error();
    EXPECT_EQ(array_form->audio_gain, 1.0f);
    EXPECT_EQ(array_form->audio_time_mul, 1.0f);
}

TEST(ClipJson, EveryFieldRoundTrips) {
    Clip clip;
    // Needs all 64 bits, so it would change if the number passed through a double on the way.
    clip.id = UINT64_MAX;
    clip.track = 3;
    clip.start_beats = 16.0f;
    clip.length_beats = 8.0f;
    clip.is_midi = true;
    clip.midi_notes = {new_piano_roll_note(16.0f, 0.5f, 60, 90)};
    clip.midi_source_beats = 2.0f;
    clip.link_id = 9;
    clip.name = "Bass \u00e9";
    clip.audio_path = "audio/take 1.wav";
    clip.audio_source_beats = 31.5f;
    clip.audio_offset_beats = 0.25f;
    clip.audio_gain = 0.7f;
    clip.audio_pitch_semitones = -3.0f;
    clip.audio_stretch_mode = AudioStretchMode::StretchVocal;
    clip.audio_time_mul = 2.0f;
    clip.audio_key = 14;
    clip.audio_key_minor = true;
    clip.audio_key_source = 2;
    clip.audio_bpm = 98.5f;
    clip.audio_fine_pitch_cents = -12.5f;
    clip.audio_formant_scale = 1.25f;
    const auto back = json::from_json<Clip>(json::to_json(clip));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, clip);
}

TEST(ClipJson, StretchModeNamesAreExact) {
    const std::string head = R"({"id": 1, "track": 0, "start_beats": 0, "length_beats": 1, "is_midi": false, "audio_stretch_mode": )";
    const auto speed = json::from_json<Clip>(head + "\"Speed\"}");
    ASSERT_TRUE(speed.ok());
    EXPECT_EQ(speed->audio_stretch_mode, AudioStretchMode::Speed);
    const auto lower = json::from_json<Clip>(head + "\"stretch\"}");
    ASSERT_FALSE(lower.ok());
    // Column 108 is the closing quote of the value: 99 bytes of head and 9 of the quoted name.
    EXPECT_EQ(lower.error(),
              "unknown variant `stretch`, expected one of `Stretch`, `StretchFormant`, `StretchNeutral`, `StretchVocal`, "
              "`Speed` at line 1 column 108");
}

TEST(ClipJson, RequiredKeysAndTypes) {
    EXPECT_EQ(json::from_json<Clip>(R"({"id": 1, "track": 0, "start_beats": 0, "length_beats": 1})").error(),
              "missing field `is_midi` at line 1 column 58");
    EXPECT_FALSE(json::from_json<Clip>("[1, 0, 0, 1]").ok());
    // The message counts all 22 fields, although an array of the five required values is accepted.
    EXPECT_EQ(json::from_json<Clip>("[1, 0, 0, 1]").error(),
              "invalid length 4, expected struct Clip with 22 elements at line 1 column 12");
    EXPECT_FALSE(json::from_json<Clip>(R"({"id": 1.5, "track": 0, "start_beats": 0, "length_beats": 1, "is_midi": true})").ok());
    // The default covers a missing key only: a null is refused, not replaced by 1.
    EXPECT_FALSE(json::from_json<Clip>(R"({"id": 1, "track": 0, "start_beats": 0, "length_beats": 1, "is_midi": true, "audio_gain": null})").ok());
    EXPECT_FALSE(json::from_json<Clip>(R"({"id": 1, "track": 0, "start_beats": 0, "length_beats": 1, "is_midi": true, "audio_key": 256})").ok());
}

TEST(ClipJson, OptionalPresentAsNullStillCountsForDuplicates) {
    const auto clip = json::from_json<Clip>(R"({"link_id": null, "link_id": 3})");
    // The required keys are missing as well, but the repeated key is noticed first, while the keys
    // are still being read. The null has to count as seen for that.
    ASSERT_FALSE(clip.ok());
    EXPECT_EQ(clip.error(), "duplicate field `link_id` at line 1 column 27");
}

}  // namespace
}  // namespace velmora
