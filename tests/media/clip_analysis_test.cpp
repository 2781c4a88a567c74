// The clip analysis estimators on synthesised material of known tempo, key
// and tuning, read back from real files where the decoder matters.

#include "app/media/clip_analysis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/analysis_signals.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::add_tone;
using testing::drum_loop;
using testing::midi_hz;

// Checks the tempo, key and fine-pitch estimators one by one on signals built in memory, then all
// of them together through analyze_clip_audio on files. Tables of cases drive the parameterised
// suites, and progression() supplies the chords for both the key tests and the stereo file. The
// estimators answer an input that is too short, silent or has a rate of 0 with an empty optional,
// whereas a file that yields no audio gives an error. A short but readable file therefore still
// succeeds, with some parts left empty.
TEST(MixToMono, AveragesWholeFramesAndDropsAPartialOne) {
    const std::vector<float> stereo = {1.0f, 0.0f, 0.5f, 0.5f, -1.0f, 1.0f, 0.25f};
    EXPECT_EQ(mix_to_mono(stereo, 2), (std::vector<float>{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(mix_to_mono(stereo, 1), stereo);
}

struct TempoCase {
    double bpm;
    std::uint32_t rate;
};

class DrumLoopTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(DrumLoopTempo, ReadsWithinHalfABeatPerMinute) {
    const TempoCase c = GetParam();
    const std::vector<float> loop = drum_loop(c.bpm, c.rate, 12.0);
    const std::optional<float> bpm = estimate_tempo(loop, c.rate);
    ASSERT_TRUE(bpm.has_value());
    // The tolerance rules out readings at half or double tempo. The table holds pairs such as 60
    // and 120 or 75 and 150, so folding every result into one octave of tempos would fail too.
    EXPECT_NEAR(*bpm, c.bpm, 0.5);
}

// Every tempo at both sample rates: 18 tempos by 2 rates make 36 cases.
std::vector<TempoCase> tempo_cases() {
    std::vector<TempoCase> cases;
    for (std::uint32_t rate : {44100u, 48000u}) {
        for (double bpm : {60.0, 67.0, 75.0, 84.0, 90.0, 99.5, 110.0, 117.0, 120.0, 123.0, 128.0, 135.0, 140.0,
                           150.0, 160.0, 174.0, 182.0, 190.0}) {
            cases.push_back({bpm, rate});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, DrumLoopTempo, ::testing::ValuesIn(tempo_cases()),
                         [](const ::testing::TestParamInfo<TempoCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // tempo is written in tenths: 99.5 at 44100 becomes
                             // "995tenths_at_44100".
                             std::string bpm = std::to_string(static_cast<int>(info.param.bpm * 10));
                             return bpm + "tenths_at_" + std::to_string(info.param.rate);
                         });

TEST(EstimateTempo, NeedsASecondOfOnsets) {
    const std::uint32_t rate = 44100;
    // 0.9 s falls short of the second that is needed, although the beat itself is clear.
    const std::vector<float> short_loop = drum_loop(120.0, rate, 0.9);
    EXPECT_FALSE(estimate_tempo(short_loop, rate).has_value());
    // Four seconds is long enough, but silence has no onsets to measure.
    EXPECT_FALSE(estimate_tempo(std::vector<float>(rate * 4, 0.0f), rate).has_value());
    EXPECT_FALSE(estimate_tempo(short_loop, 0).has_value());
}

// A chord: its root's pitch class, and whether its third is minor.
struct Chord {
    int root;
    bool minor;
};

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct ProgressionCase {
    const char* name;
    std::vector<Chord> chords;
    MusicalKey key;
};

// Each chord a second long, played twice through: the root in the bass, the
// triad above it, every note `detune` semitones off. A short rest before
// each chord makes every change an onset.
std::vector<float> progression(const std::vector<Chord>& chords, std::uint32_t rate, double detune = 0.0) {
    std::vector<float> out(chords.size() * 2 * rate, 0.0f);
    for (std::size_t i = 0; i < chords.size() * 2; ++i) {
        // The modulo starts the chords over for the second pass: with four chords, i = 4 plays the
        // first again.
        const Chord chord = chords[i % chords.size()];
        // The rest is a twentieth of a second, 2205 samples at 44100 Hz, and stays at the zeros
        // the buffer was filled with.
        const std::size_t from = i * rate + rate / 20;
        const std::size_t to = (i + 1) * rate;
        // The bass sits an octave below the root of the triad. For A minor, root 9, it is note 57
        // under 69, 72 and 76.
        add_tone(out, from, to, midi_hz(48 + chord.root + detune), rate, 0.2f);
        // The third is 3 semitones above the root in a minor chord and 4 in a major one; the fifth
        // is 7 in both.
        for (int interval : {0, chord.minor ? 3 : 4, 7}) {
            add_tone(out, from, to, midi_hz(60 + chord.root + interval + detune), rate, 0.15f);
        }
    }
    return out;
}

class ProgressionKey : public ::testing::TestWithParam<ProgressionCase> {};

TEST_P(ProgressionKey, ReadsItsTonic) {
    const ProgressionCase& c = GetParam();
    for (std::uint32_t rate : {44100u, 48000u}) {
        // Compares tonic and mode together. An empty optional differs from any key, so a missing
        // estimate fails here as well.
        EXPECT_EQ(estimate_key(progression(c.chords, rate), rate), c.key) << c.name << " at " << rate;
    }
}

// Pitch classes as semitones above C, for spelling the table below. C sharp has no constant, so
// the E major progression writes its root as 1.
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11, Bb = 10, Eb = 3;

// C major and A minor share their notes, so the table has to tell them apart by how the chords are
// weighted. A minor appears with both a major and a minor chord on E, and both must give the same
// key.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressionKey,
    ::testing::Values(
        // The major progression whose relative minor plain profile sums would name.
        ProgressionCase{"C_I_vi_IV_V", {{C, false}, {A, true}, {F, false}, {G, false}}, {C, false}},
        ProgressionCase{"G_I_IV_V_I", {{G, false}, {C, false}, {D, false}, {G, false}}, {G, false}},
        ProgressionCase{"Bb_I_IV_ii_V", {{Bb, false}, {Eb, false}, {C, true}, {F, false}}, {Bb, false}},
        ProgressionCase{"E_I_V_vi_IV", {{E, false}, {B, false}, {1, true}, {A, false}}, {E, false}},
        ProgressionCase{"Am_i_iv_V_i", {{A, true}, {D, true}, {E, false}, {A, true}}, {A, true}},
        ProgressionCase{"Am_i_iv_v_i", {{A, true}, {D, true}, {E, true}, {A, true}}, {A, true}},
        ProgressionCase{"Dm_i_iv_V_i", {{D, true}, {G, true}, {A, false}, {D, true}}, {D, true}}),
    [](const ::testing::TestParamInfo<ProgressionCase>& info) { return std::string(info.param.name); });

// One note names its key's tonic; major or minor is a guess either way.
TEST(EstimateKey, APureToneReadsItsOwnPitchAsTheTonic) {
    const std::uint32_t rate = 44100;
    std::vector<float> tone(rate * 3, 0.0f);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // 440 Hz is the A of MIDI note 69, and 69 modulo 12 is the 9 expected below.
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    }
    const std::optional<MusicalKey> key = estimate_key(tone, rate);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->pitch_class, A);
}

TEST(EstimateKey, NeedsAFrameOfSound) {
    const std::uint32_t rate = 44100;
    // One sample short of 4096. The tone fills the whole buffer, so only its length can be the
    // reason for finding no key.
    std::vector<float> short_chord(4095, 0.0f);
    add_tone(short_chord, 0, short_chord.size(), 261.63, rate, 0.3f);
    EXPECT_FALSE(estimate_key(short_chord, rate).has_value());
    // A full second, but silent: length alone is not enough.
    EXPECT_FALSE(estimate_key(std::vector<float>(rate, 0.0f), rate).has_value());
    EXPECT_FALSE(estimate_key(progression({{C, false}}, rate), 0).has_value());
}

struct DetunedTone {
    double note;   // MIDI note
    double cents;  // off equal temperament
    std::uint32_t rate;
};

class DetunedTonePitch : public ::testing::TestWithParam<DetunedTone> {};

TEST_P(DetunedTonePitch, ReadsWithinThreeCents) {
    const DetunedTone c = GetParam();
    std::vector<float> tone(c.rate * 3, 0.0f);
    // 100 cents make a semitone, so note 45 at 20 cents becomes 45.2.
    add_tone(tone, 0, tone.size(), midi_hz(c.note + c.cents / 100.0), c.rate, 0.3f);
    const std::optional<float> cents = estimate_fine_pitch(tone, c.rate);
    ASSERT_TRUE(cents.has_value());
    // The estimate carries the sign of the detuning: positive for a sharp tone, negative for a
    // flat one.
    EXPECT_NEAR(*cents, c.cents, 3.0);
}

// All offsets stay within 50 cents of their note. Beyond that the nearest note changes: 60 cents
// sharp is also 40 cents flat of the next one up.
INSTANTIATE_TEST_SUITE_P(Table, DetunedTonePitch,
                         ::testing::Values(DetunedTone{45, 20, 44100},   // A2, sharp
                                           DetunedTone{45, -20, 48000},  // A2, flat
                                           DetunedTone{40, 35, 44100},   // E2
                                           DetunedTone{52, -35, 48000},  // E3
                                           DetunedTone{60, 7, 44100},    // C4
                                           DetunedTone{69, 0, 48000},    // A4
                                           DetunedTone{74, -12, 44100},  // D5
                                           DetunedTone{81, 45, 48000}),  // A5
                         [](const ::testing::TestParamInfo<DetunedTone>& info) {
                             // A minus sign is not allowed in a test name, so the sign is spelled
                             // out and the absolute value follows, as in
                             // "note45_centsminus20_at48000".
                             return "note" + std::to_string(static_cast<int>(info.param.note)) + "_cents" +
                                    (info.param.cents < 0 ? "minus" : "plus") +
                                    std::to_string(static_cast<int>(std::abs(info.param.cents))) + "_at" +
                                    std::to_string(info.param.rate);
                         });

TEST(EstimateFinePitch, ShortSignalsUseTheSmallerFrame) {
    const std::uint32_t rate = 44100;
    std::vector<float> tone(3000, 0.0f);
    // Note 69.2 is the A at 440 Hz raised by 20 cents.
    add_tone(tone, 0, tone.size(), midi_hz(69.2), rate, 0.3f);
    const std::optional<float> cents = estimate_fine_pitch(tone, rate);
    ASSERT_TRUE(cents.has_value());
    // The tolerance is 5 cents here, wider than the 3 allowed for the three-second tones.
    EXPECT_NEAR(*cents, 20.0, 5.0);
    // 2047 is one sample under 2048, and there is no longer any estimate, while 3000 samples gave
    // one.
    tone.resize(2047);
    EXPECT_FALSE(estimate_fine_pitch(tone, rate).has_value());
    EXPECT_FALSE(estimate_fine_pitch(std::vector<float>(rate, 0.0f), rate).has_value());
}

// A real file through the decoder: a stereo take of the C major
// progression, every note 20 cents sharp, one chord a second.
TEST(AnalyzeClipAudio, ReadsTempoKeyAndTuningOfAStereoFile) {
    testing::TempFolder temp;
    const std::uint32_t rate = 48000;
    // A detune of 0.2 semitones is the 20 cents expected below.
    const std::vector<float> mono = progression({{C, false}, {A, true}, {F, false}, {G, false}}, rate, 0.2);
    std::vector<float> stereo;
    for (float sample : mono) {
        stereo.push_back(sample);
        // Samples are interleaved left then right. The right channel is the left at half level, so
        // averaging them scales the signal by 0.75 and leaves pitch and timing as they were.
        stereo.push_back(sample * 0.5f);
    }
    const auto path = temp / "take.flac";
    testing::write_floats(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, rate, stereo);

    const Result<ClipAnalysis> analysis = analyze_clip_audio(path);
    ASSERT_TRUE(analysis.ok()) << analysis.error();
    // The key must come out right even though every note is 20 cents off.
    EXPECT_EQ(analysis->key, (MusicalKey{C, false}));
    ASSERT_TRUE(analysis->fine_pitch_cents.has_value());
    EXPECT_NEAR(*analysis->fine_pitch_cents, 20.0, 3.0);
    ASSERT_TRUE(analysis->bpm.has_value());
    // A new chord each second is an onset each second, hence 60 BPM.
    EXPECT_NEAR(*analysis->bpm, 60.0, 0.5);
}

TEST(AnalyzeClipAudio, FailsWithTheReasonForFilesWithoutAudio) {
    testing::TempFolder temp;
    const Result<ClipAnalysis> missing = analyze_clip_audio(temp / "missing.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());

    // The extension promises audio but the content is plain text, so the failure has to come from
    // reading the file.
    testing::write_text(temp / "notes.ogg", "these are words, not sound");
    const Result<ClipAnalysis> garbage = analyze_clip_audio(temp / "notes.ogg");
    ASSERT_FALSE(garbage.ok());
    EXPECT_FALSE(garbage.error().empty());

    testing::write_floats(temp / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, {});
    const Result<ClipAnalysis> empty = analyze_clip_audio(temp / "empty.wav");
    ASSERT_FALSE(empty.ok());
    // A well-formed WAV with no frames is an error too, not an empty analysis. This is the one
    // failure whose wording is fixed.
    EXPECT_EQ(empty.error(), "unsupported audio file");
}

TEST(AnalyzeClipAudio, LeavesOutWhatTooShortAFileCannotTell) {
    testing::TempFolder temp;
    const std::uint32_t rate = 44100;
    // 39690 samples: under the second that tempo needs, but well above what key and fine pitch
    // need.
    std::vector<float> tone(static_cast<std::size_t>(rate * 0.9), 0.0f);
    add_tone(tone, 0, tone.size(), midi_hz(57.1), rate, 0.3f);
    testing::write_floats(temp / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, tone);
    const Result<ClipAnalysis> analysis = analyze_clip_audio(temp / "short.wav");
    ASSERT_TRUE(analysis.ok()) << analysis.error();
    EXPECT_FALSE(analysis->bpm.has_value());
    EXPECT_TRUE(analysis->key.has_value());
    ASSERT_TRUE(analysis->fine_pitch_cents.has_value());
    // Note 57.1 is 10 cents sharp.
    EXPECT_NEAR(*analysis->fine_pitch_cents, 10.0, 3.0);
}

}  // namespace
}  // namespace velmora
