/*
 * Checks a sampler from note events through to output samples. Most tests put audio into a cache
 * and settings into a track, render one block at a time, then compare the output, the voices left
 * over and the events handed on. Voices live in the track between renders, so blocks with
 * consecutive start positions continue the same sound, and a test that loops over cases must drop
 * the voices itself. Further tests call the voice start, random step and envelope functions
 * directly, and the last group holds locks busy during a render.
 */
#include "app/mix/sampler_render.h"

#include "app/mix/note_events.h"
#include "app/mix/sampler_stage.h"

#include <gtest/gtest.h>

#include "support/lock_held_elsewhere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using testing::LockHeldElsewhere;

// At 1000 frames a second one frame lasts a millisecond, so an envelope time of 0.01 s is 10
// frames, and audio of the same rate advances one source frame per output frame at the root key.
constexpr float kRate = 1000.0f;

// Mono audio whose frame k holds k + 1, so a test can tell which source
// frame was read and tell frame 0 from silence.
SharedAudio counting_audio(std::size_t frames, std::uint32_t rate = 1000) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = 1;
    audio->sample_rate = rate;
    for (std::size_t k = 0; k < frames; ++k) audio->samples.push_back(static_cast<float>(k + 1));
    return audio;
}

// Audio whose every frame holds `frame` (one value per channel).
SharedAudio steady_audio(std::size_t frames, std::vector<float> frame = {1.0f}, std::uint32_t rate = 1000) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = static_cast<std::uint16_t>(frame.size());
    audio->sample_rate = rate;
    // Appending whole frames keeps the channels interleaved: {0.2, 0.6} is stored as 0.2, 0.6,
    // 0.2, 0.6 and so on.
    for (std::size_t k = 0; k < frames; ++k) audio->samples.insert(audio->samples.end(), frame.begin(), frame.end());
    return audio;
}

// The path is the key under which the audio is cached, so it must match the name given to
// cache_audio. The fields left alone matter as well: the tests count on key 60 playing at the
// original pitch, on unit gain and on a centred pan.
QuillSynthSample sample_named(const std::string& path) {
    QuillSynthSample sample;
    sample.path = path;
    sample.name = path;
    return sample;
}

// A voice is silent on its note-on's own frame and at full level from the
// next frame on, and falls silent one frame after its note-off, so every
// other output sample is simply amplitude x audio.
QuillSynthState instant_state(std::vector<QuillSynthSample> samples, QuillSynthMode mode = QuillSynthMode::Layer) {
    QuillSynthState state;
    state.samples = std::move(samples);
    state.mode = mode;
    state.attack = 0.0f;
    state.decay = 0.0f;
    state.sustain = 1.0f;
    state.release = 0.0f;
    return state;
}

// The default velocity of 127 gives amplitude 1, so output samples can be compared with the audio
// directly. The offset counts frames from the start of the block, not from the start of playback.
MidiEvent on(std::uint8_t key, std::uint32_t offset, std::uint8_t velocity = 127) {
    return midi_note_on_at(0, key, velocity, offset);
}
MidiEvent off(std::uint8_t key, std::uint32_t offset) { return midi_note_off_at(0, key, 0, offset); }

// The input of one render call. Launched events carry offsets within the block, while notes are
// clip notes placed in beats and are turned into events by render_into.
struct Block {
    std::uint64_t start = 0;
    std::size_t frames = 8;
    std::vector<MidiEvent> launched{};
    std::vector<PianoRollNote> notes{};
    bool restart = false;
    bool looped = false;
    float rate = kRate;
};

// Holds what outlasts a single block: the track with its settings, voices and live queue, and the
// audio cache. GoogleTest builds a new fixture for each test, so nothing carries over from one
// test to the next.
class SamplerTest : public ::testing::Test {
protected:
    // Replaces the settings as a whole and leaves the voices alone, which lets a test change
    // settings under a sounding voice.
    void use_state(QuillSynthState state) {
        track.sampler_state.set(std::make_shared<const QuillSynthState>(std::move(state)));
    }
    // Tests with several cases insert "a" again and rely on the newer audio taking the place of
    // the older.
    void cache_audio(const std::string& path, SharedAudio audio) { cache.lock()->insert(path, std::move(audio)); }
    // A state of one sample "a" holding steady audio 1.0.
    void use_one_steady_sample(std::size_t frames = 1000, float release = 0.0f) {
        cache_audio("a", steady_audio(frames));
        QuillSynthState state = instant_state({sample_named("a")});
        state.release = release;
        use_state(std::move(state));
    }

    // Renders one block into `buffer` as live playback does (settings and
    // audio looked up for the block, live input taken); returns whether
    // voices sound.
    bool render_into(std::span<float> buffer, const Block& block) {
        const std::uint64_t end = block.start + block.frames;
        // The vector is a member reused by each block, so notes gathered for the previous one have
        // to go first.
        note_events.clear();
        collect_clip_note_events(block.notes, block.start, end, spb, note_events);
        // The buffer and the block's end are passed separately, so the buffer may be shorter than
        // the block. The live queue goes in by pointer because the run empties it.
        const SamplerBlock sampler{buffer, channels, block.rate, block.start, end,
                                   InstrumentEventSources{block.restart, block.looped, false, note_events,
                                                          block.launched, &track.live_midi}};
        return run_sampler_block(sampler, track, nullptr, &cache, events, audio_scratch);
    }
    // Renders one block into a fresh buffer `out`.
    bool render(const Block& block) {
        // Starting from zeros lets a silent frame compare equal to 0.0f. The size depends on
        // `channels`, so a test must set that before it renders.
        out.assign(block.frames * channels, 0.0f);
        return render_into(out, block);
    }

    // Returns a copy, so a list a test has stored does not change when later blocks are rendered.
    std::vector<SamplerVoice> voices() { return track.sampler_voices.get().voices; }
    // Puts a new voice state in place instead of clearing the list, so the random state also
    // returns to its fixed seed.
    void forget_voices() { track.sampler_voices.set(new_sampler_voices()); }

    TrackEngineState track;
    Locked<AudioCache> cache;
    std::size_t channels = 1;
    // With 1000 samples to a beat, a clip note at beat 0.1 starts at sample 100.
    double spb = 1000.0;
    std::vector<float> out;
    std::vector<MidiEvent> note_events;
    // Holds what the last run handed on. It is not cleared here between blocks, so the tests can
    // see that the run itself empties it.
    std::vector<MidiEvent> events;
    std::vector<SharedAudio> audio_scratch;
};

// --- Starting voices -------------------------------------------------------

TEST_F(SamplerTest, KeyAnOctaveAboveRootReadsAtPitchTimesRateRatioAfterASilentFirstFrame) {
    cache_audio("a", counting_audio(1000, 2000));  // 2000 Hz audio on a 1000 Hz device
    use_state(instant_state({sample_named("a")}));

    ASSERT_TRUE(render({.frames = 5, .launched = {on(72, 0)}}));

    ASSERT_EQ(voices().size(), 1u);
    EXPECT_DOUBLE_EQ(voices()[0].pitch, 2.0);
    // Twelve semitones above the root double the pitch, and 2000 Hz audio on a 1000 Hz device
    // doubles the step again to 4. The frames read are 0, 4, 8 and 12, which hold 1, 5, 9 and 13.
    EXPECT_DOUBLE_EQ(voices()[0].step, 4.0);
    // Frame 0 is at level 0 and does not move the read position, so frame 1
    // reads source frame 0.
    EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 5.0f, 9.0f, 13.0f}));
}

TEST(StartSamplerVoiceTest, AmplitudeIsTheProductOfGainsAndSquaredVelocity) {
    struct Case {
        float state_gain, sample_gain, gain;
        std::uint8_t velocity;
        float amplitude;
    };
    // The third case multiplies out as 0.5 x 2.0 x 0.25 = 0.25. In the last one velocity 0 gives
    // amplitude 0, yet the check below still expects a voice to have been started.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 127, 1.0f},
        {1.0f, 1.0f, 1.0f, 64, (64.0f / 127.0f) * (64.0f / 127.0f)},  // about 0.254
        {0.5f, 2.0f, 0.25f, 127, 0.25f},
        {2.0f, 1.0f, 1.0f, 0, 0.0f},
    };
    const SharedAudio audio = steady_audio(10);
    for (const Case& c : cases) {
        QuillSynthState state = instant_state({sample_named("a")});
        state.gain = c.state_gain;
        state.samples[0].gain = c.sample_gain;
        QuillSynthVoices voices;
        start_sampler_voice_with_gain(voices, state, 0, state.samples[0], *audio, c.gain, 60, c.velocity, 0, kRate);
        ASSERT_EQ(voices.voices.size(), 1u);
        EXPECT_NEAR(voices.voices[0].amplitude, c.amplitude, 1e-6f) << int{c.velocity};
    }
    // The table computes its expected value with a formula, so this ties that formula to a plain
    // number: 64 / 127 is about 0.504, and its square about 0.254.
    EXPECT_NEAR((64.0f / 127.0f) * (64.0f / 127.0f), 0.254f, 0.001f);
}

TEST(StartSamplerVoiceTest, AudioWithoutFramesStartsNoVoice) {
    QuillSynthState state = instant_state({sample_named("a")});
    DecodedAudio empty;
    empty.channels = 2;
    // One value spread over two channels makes no whole frame, so a check for an empty sample list
    // would not be enough to refuse this audio.
    empty.samples = {0.5f};  // half a frame
    QuillSynthVoices voices;
    start_sampler_voice(voices, state, 0, state.samples[0], empty, 60, 100, 0, kRate);
    EXPECT_TRUE(voices.voices.empty());
}

TEST_F(SamplerTest, ThirtyThirdNoteRemovesTheOldestVoice) {
    use_one_steady_sample();
    Block block{.frames = 40};
    // Keys 40 to 72 start one frame apart and all fall inside the 40-frame block. That is one more
    // than the limit, so key 40 has to make room and 41 to 72 remain in starting order.
    for (std::uint32_t i = 0; i < 33; ++i) block.launched.push_back(on(static_cast<std::uint8_t>(40 + i), i));

    ASSERT_TRUE(render(block));

    const auto held = voices();
    ASSERT_EQ(held.size(), kMaxSamplerVoices);
    EXPECT_EQ(held.front().key, 41);
    EXPECT_EQ(held.back().key, 72);
}

TEST_F(SamplerTest, StartEqualToEndPlaysOneSourceFrame) {
    cache_audio("a", counting_audio(10));
    QuillSynthSample sample = sample_named("a");
    // Start and end are fractions of the audio's length: 0.5 of 10 frames is frame 5, which holds
    // 6. An end equal to the start still leaves that one frame to play.
    sample.start = 0.5f;
    sample.end = 0.5f;
    use_state(instant_state({sample}));

    // From frame 5 to 6: one output frame, then the voice ends.
    EXPECT_FALSE(render({.frames = 4, .launched = {on(60, 0)}}));
    EXPECT_EQ(out, (std::vector<float>{0.0f, 6.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(voices().empty());
}

// --- Choosing samples ----------------------------------------------------------

class SampleChoiceTest : public SamplerTest {
protected:
    // Each sample is cached under its own path, s0, s1 and so on, and its gains stay at 1, so a
    // voice's amplitude at full velocity shows just the weight the mode gave it.
    void use_samples(std::size_t n, QuillSynthMode mode, float morph = 0.0f, float reorder = 0.0f) {
        std::vector<QuillSynthSample> samples;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string path = "s" + std::to_string(i);
            cache_audio(path, steady_audio(100));
            samples.push_back(sample_named(path));
        }
        QuillSynthState state = instant_state(std::move(samples), mode);
        state.morph = morph;
        state.reorder = reorder;
        use_state(std::move(state));
    }

    // (sample index, amplitude) of the voices one note of `velocity` starts.
    std::vector<std::pair<std::size_t, float>> one_note(std::uint8_t velocity = 127) {
        // Older voices would otherwise be mixed in with those of this note.
        forget_voices();
        // A single frame is enough: it is silent, but the voices and their amplitudes are already
        // set when the note starts.
        render({.frames = 1, .launched = {on(60, 0, velocity)}});
        std::vector<std::pair<std::size_t, float>> started;
        for (const SamplerVoice& v : voices()) started.emplace_back(v.sample_index, v.amplitude);
        return started;
    }
};

TEST_F(SampleChoiceTest, MorphCrossFadesTheTwoNeighboursAroundItsPosition) {
    using Started = std::vector<std::pair<std::size_t, float>>;
    // The position is morph times the last index. With three samples 0.25 gives 0.5, halfway
    // between samples 0 and 1, and 0.75 gives 1.5, halfway between 1 and 2. At 1.0 there is no
    // upper neighbour, so one voice starts, and -3.0 is held at 0.
    const std::pair<float, Started> cases[] = {
        {0.25f, {{0, 0.5f}, {1, 0.5f}}},
        {1.0f, {{2, 1.0f}}},
        {0.75f, {{1, 0.5f}, {2, 0.5f}}},
        // At a sample's exact position its upper neighbour still starts, silent.
        {0.0f, {{0, 1.0f}, {1, 0.0f}}},
        {-3.0f, {{0, 1.0f}, {1, 0.0f}}},
    };
    for (const auto& [morph, expected] : cases) {
        use_samples(3, QuillSynthMode::Morph, morph);
        EXPECT_EQ(one_note(), expected) << morph;
    }
}

TEST_F(SampleChoiceTest, ReorderPicksBySampleAtTheFractionOfShiftedVelocity) {
    struct Range {
        int first, last;
        std::size_t sample;
    };
    struct Case {
        float reorder;
        std::size_t samples;
        std::vector<Range> ranges;
    };
    // The choice is the fractional part of velocity / 127 + reorder, times the sample count,
    // rounded down. With three samples velocity 42 gives 0.99, sample 0, and 43 gives 1.02, sample
    // 1. Velocity 127 makes exactly 1.0, whose fraction is 0, so it wraps to the first sample.
    // With reorder 0.5 and four samples, 64 adds up to just over 1 and wraps in the same way.
    const Case cases[] = {
        {0.0f, 3, {{1, 42, 0}, {43, 84, 1}, {85, 126, 2}, {127, 127, 0}}},
        {0.5f, 4, {{1, 31, 2}, {32, 63, 3}, {64, 95, 0}, {96, 126, 1}, {127, 127, 2}}},
        {-2.0f, 3, {{1, 127, 0}}},  // a negative sum lands on the first sample
    };
    for (const Case& c : cases) {
        use_samples(c.samples, QuillSynthMode::Reorder, 0.0f, c.reorder);
        for (const Range& range : c.ranges) {
            // Walking through each velocity pins both edges of a range. The ranges begin at 1
            // because MIDI reads a note-on with velocity 0 as a note-off.
            for (int velocity = range.first; velocity <= range.last; ++velocity) {
                const auto started = one_note(static_cast<std::uint8_t>(velocity));
                ASSERT_EQ(started.size(), 1u);
                EXPECT_EQ(started[0].first, range.sample) << "reorder " << c.reorder << " velocity " << velocity;
            }
        }
    }
}

TEST_F(SampleChoiceTest, SequentialCyclesAcrossNotesAndBlocks) {
    use_samples(3, QuillSynthMode::Sequential);
    render({.start = 0, .frames = 10, .launched = {on(60, 0), on(61, 1), on(62, 2), on(63, 3)}});
    // The first block took samples 0, 1, 2, 0, so this one must go on with 1, 2, 0. The place in
    // the cycle has to be kept between blocks, and restarting it would give 0, 1, 2 here.
    render({.start = 10, .frames = 10, .launched = {on(64, 0), on(65, 1), on(66, 2)}});

    std::vector<std::size_t> chosen;
    for (const SamplerVoice& v : voices()) chosen.push_back(v.sample_index);
    EXPECT_EQ(chosen, (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(SampleChoiceTest, RandomStartsFromTheFixedSeedAdvancedOnce) {
    // Steps a local copy, so the fixture's own voices still begin at the seed.
    std::uint64_t state = new_sampler_voices().random_state;
    EXPECT_EQ(step_sampler_rng(state), 417690274u);
    EXPECT_EQ(step_sampler_rng(state), 3905518440u);

    use_samples(5, QuillSynthMode::Random);
    render({.frames = 4, .launched = {on(60, 0), on(61, 1)}});
    const auto started = voices();
    ASSERT_EQ(started.size(), 2u);
    // Each note draws one number and takes the remainder by the sample count: 417690274 leaves 4
    // and 3905518440 leaves 0. A second draw per note, or a draw before the first one, would break
    // this match.
    EXPECT_EQ(started[0].sample_index, 417690274u % 5);
    EXPECT_EQ(started[1].sample_index, 3905518440u % 5);
}

TEST_F(SampleChoiceTest, LayerStartsEveryCachedSampleAndSkipsMissingOnes) {
    use_samples(3, QuillSynthMode::Layer);
    // The sample stays in the settings while its audio is gone. The voices that do start must keep
    // their index in the settings, 0 and 2, and not be numbered afresh.
    cache.lock()->remove("s1");

    const auto started = one_note();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].first, 0u);
    EXPECT_EQ(started[1].first, 2u);
}

// --- Ending voices --------------------------------------------------------------

TEST_F(SamplerTest, VoiceEndsWhenItsSampleLeavesTheCacheOrTheState) {
    cache_audio("a", steady_audio(1000));
    cache_audio("b", steady_audio(1000));
    use_state(instant_state({sample_named("a"), sample_named("b")}));
    render({.frames = 4, .launched = {on(60, 0)}});
    // Layer mode, the default of instant_state, starts both samples from one note, giving voices
    // with index 0 and 1.
    ASSERT_EQ(voices().size(), 2u);

    use_state(instant_state({sample_named("a")}));  // "b" is gone from the settings
    EXPECT_TRUE(render({.start = 4, .frames = 4}));
    ASSERT_EQ(voices().size(), 1u);
    EXPECT_EQ(voices()[0].sample_index, 0u);

    // Missing audio ends the voice, whereas a cache that is merely busy keeps it, as
    // BusyCacheKeepsEveryVoiceWhereItWas checks.
    cache.lock()->remove("a");  // truly missing from the cache
    EXPECT_FALSE(render({.start = 8, .frames = 4}));
    EXPECT_TRUE(voices().empty());
}

TEST_F(SamplerTest, ReleaseFadesFromTheLevelAtTheNoteOffThenEnds) {
    cache_audio("a", steady_audio(1000));
    QuillSynthState state = instant_state({sample_named("a")});
    state.attack = 0.01f;   // 10 frames
    state.release = 0.01f;  // 10 frames
    use_state(state);

    // The fade reaches zero at frame 15, but the voice is still held when the block ends, so this
    // returns true.
    EXPECT_TRUE(render({.frames = 20, .launched = {on(60, 0), off(60, 5)}}));
    ASSERT_EQ(voices().size(), 1u);
    EXPECT_EQ(voices()[0].release, 5u);
    // Five of the ten attack frames have passed, so the level is 0.5. The fade is scaled from
    // there and drops 0.05 a frame, not 0.1, which avoids a jump up to full level at the note-off.
    EXPECT_NEAR(voices()[0].release_level, 0.5f, 1e-5f);
    const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f,
                              0.25f, 0.2f, 0.15f, 0.1f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;

    // The next block starts after release plus its length: the voice is gone.
    EXPECT_FALSE(render({.start = 20, .frames = 4}));
    EXPECT_TRUE(voices().empty());
}

TEST(EnvelopeLevelTest, AttackDecaySustain) {
    QuillSynthState state;
    state.attack = 0.1f;
    state.decay = 0.2f;
    state.sustain = 0.5f;
    // Attack ends at 0.1 s and decay at 0.1 + 0.2 = 0.3 s. At 0.2 s the decay is half done, so the
    // level is halfway from 1.0 to 0.5, at 0.75. Times before the note count as silent.
    const std::pair<float, float> cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f},  {0.05f, 0.5f}, {0.1f, 1.0f},
                                             {0.2f, 0.75f}, {0.3f, 0.5f}, {5.0f, 0.5f}};
    for (const auto& [t, level] : cases) EXPECT_NEAR(envelope_level(state, t), level, 1e-5f) << t;

    // A zero attack still takes 0.0001 s to reach full level.
    state.attack = 0.0f;
    state.decay = 1.0f;
    state.sustain = 0.0f;
    // Half of that shortest attack gives half the level. The same floor is why a voice with no
    // attack is still silent on its note-on frame, where the time is 0.
    EXPECT_NEAR(envelope_level(state, 0.00005f), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(envelope_level(state, 0.0001f), 1.0f);
}

// Voices compute their envelope a segment at a time; every frame must still
// get the level the definition gives it alone, across segment and block
// boundaries, so a steady 1.0 at full amplitude on one channel comes out as
// the level itself.
TEST_F(SamplerTest, EveryFrameSoundsAtTheEnvelopeLevelOfItsOwnTime) {
    struct Case {
        const char* name;
        float attack, decay, sustain, release;
        std::uint32_t off;  // offset of the note-off in the third block
    };
    const Case cases[] = {
        {"decay to a level", 0.013f, 0.021f, 0.6f, 0.017f, 20},
        {"decay to full level", 0.013f, 0.021f, 1.0f, 0.017f, 20},
        {"decay to silence", 0.013f, 0.021f, 0.0f, 0.017f, 20},
        {"released in the attack", 0.013f, 0.021f, 0.6f, 0.017f, 0},
        {"instant attack", 0.0f, 0.005f, 0.3f, 0.0f, 20},
    };
    // Starting three frames into the first block keeps the envelope's corners off the block edges:
    // a 13-frame attack ends at frame 16, and a 21-frame decay at frame 37, while blocks begin at
    // multiples of 7.
    constexpr std::uint64_t kOn = 3;
    constexpr std::size_t kBlock = 7;
    constexpr std::size_t kFrames = 15 * kBlock;
    for (const Case& c : cases) {
        cache_audio("a", steady_audio(1000));
        QuillSynthState state = instant_state({sample_named("a")});
        state.attack = c.attack;
        state.decay = c.decay;
        state.sustain = c.sustain;
        state.release = c.release;
        use_state(state);
        forget_voices();

        // An offset of 20 reaches past the 7-frame block it is sent in, so the release is due at
        // frame 14 + 20 = 34, shortly before the longer decays end. Offset 0 puts it at frame 14,
        // still inside the 13-frame attack that began at 3.
        const std::uint64_t off_at = 2 * kBlock + c.off;
        std::vector<float> all;
        for (std::uint64_t start = 0; start < kFrames; start += kBlock) {
            Block block{.start = start, .frames = kBlock};
            if (start == 0) block.launched = {on(60, kOn)};
            if (start == 2 * kBlock) block.launched = {off(60, c.off)};
            render(block);
            all.insert(all.end(), out.begin(), out.end());
        }

        const float release_level = envelope_level(state, static_cast<float>(off_at - kOn) / kRate);
        // A release of zero gets the same floor as the attack, which also keeps the division below
        // defined.
        const float release_seconds = std::max(c.release, 0.0001f);
        for (std::uint64_t i = 0; i < kFrames; ++i) {
            float level = 0.0f;
            if (i >= off_at) {
                const float since = static_cast<float>(i - off_at) / kRate;
                level = std::clamp(1.0f - since / release_seconds, 0.0f, 1.0f) * release_level;
            } else if (i >= kOn) {
                level = envelope_level(state, static_cast<float>(i - kOn) / kRate);
            }
            // Levels of 0.0001 and below count as silence, so the reference has to cut them off
            // too.
            const float expected = level > 0.0001f ? level : 0.0f;
            // The comparison is exact, so the reference must do its arithmetic in the same order:
            // subtract whole frame numbers first, then convert and divide. Rearranging it could
            // change the last bit.
            ASSERT_EQ(all[i], expected) << c.name << ", frame " << i;
        }
    }
}

TEST_F(SamplerTest, SilentFramesOfASlowAttackDoNotMoveTheRead) {
    cache_audio("a", counting_audio(1000));
    QuillSynthState state = instant_state({sample_named("a")});
    // A 100 s attack rises by 0.00001 a frame, so it stays at or under the silence limit for
    // roughly the first ten frames.
    state.attack = 100.0f;
    use_state(state);
    // The first audible frame is searched for because frame 10 lands almost exactly on the limit,
    // and float rounding decides which side it falls on.
    std::size_t first_audible = 0;
    while (!(envelope_level(state, static_cast<float>(first_audible) / kRate) > 0.0001f)) ++first_audible;
    ASSERT_GT(first_audible, 5u);

    render({.frames = first_audible + 2, .launched = {on(60, 0)}});

    for (std::size_t i = 0; i < first_audible; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    // The first audible frame reads source frame 0, which holds 1.
    EXPECT_EQ(out[first_audible], envelope_level(state, static_cast<float>(first_audible) / kRate));
    // The next frame reads source frame 1, which holds 2. Had the silent frames moved the read
    // position, the factor would be much larger.
    EXPECT_EQ(out[first_audible + 1], envelope_level(state, static_cast<float>(first_audible + 1) / kRate) * 2.0f);
}

TEST_F(SamplerTest, ReadPastTheLastSourceFrameRepeatsItUntilTheEnd) {
    cache_audio("a", counting_audio(4));  // frames hold 1, 2, 3, 4
    use_state(instant_state({sample_named("a")}));
    // Key 48 on root 60 reads half a source frame per output frame; the
    // note-on frame is silent, then positions 0, 0.5, ..., 3.5 and the end.
    const std::vector<float> read = {0.0f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.0f, 0.0f, 0.0f};
    for (std::size_t device_channels : {1u, 2u}) {
        channels = device_channels;
        forget_voices();
        EXPECT_FALSE(render({.frames = read.size(), .launched = {on(48, 0)}})) << device_channels;
        // A centred pan sends half to each side of a stereo output, while a mono output gets the
        // full level.
        const float pan_gain = device_channels == 2 ? 0.5f : 1.0f;
        for (std::size_t i = 0; i < read.size(); ++i) {
            for (std::size_t ch = 0; ch < device_channels; ++ch) {
                EXPECT_EQ(out[i * device_channels + ch], read[i] * pan_gain) << device_channels << " " << i;
            }
        }
    }
}

// A voice's positions come from its start and its step, not from the block
// it is in: any block size renders the same samples, to the last bit.
TEST_F(SamplerTest, BlockSizeChangesNoSample) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = 2;
    // 1300 Hz audio on a 1000 Hz device steps by 1.3, so reads fall between source frames and a
    // position that drifts with the block size would change the output.
    audio->sample_rate = 1300;
    for (std::size_t k = 0; k < 3000; ++k) {
        audio->samples.push_back(std::sin(0.05f * static_cast<float>(k)));
        audio->samples.push_back(0.5f * std::cos(0.031f * static_cast<float>(k)));
    }
    cache_audio("a", audio);
    channels = 2;
    constexpr std::size_t kFrames = 600;
    // With 40 ms the second note glides for 40 frames, so its step changes from frame to frame and
    // crosses many block edges.
    for (const float portamento_ms : {0.0f, 40.0f}) {
        QuillSynthState state = instant_state({sample_named("a")});
        state.attack = 0.03f;
        state.decay = 0.05f;
        state.sustain = 0.6f;
        state.release = 0.07f;
        state.portamento_ms = portamento_ms;
        use_state(state);

        std::vector<std::vector<float>> outputs;
        // Blocks of one frame give the reference, and the last size renders everything at once.
        for (const std::size_t block_frames : {std::size_t{1}, std::size_t{7}, std::size_t{64}, kFrames}) {
            forget_voices();
            std::vector<float> all;
            for (std::uint64_t start = 0; start < kFrames; start += block_frames) {
                // 600 is not a multiple of 7 or 64, so the final block is cut to the 5 or 24
                // frames that are left.
                Block block{.start = start, .frames = std::min<std::size_t>(block_frames, kFrames - start)};
                for (const auto& [at, event] : {std::pair{5ull, on(60, 0)}, std::pair{40ull, on(67, 0)},
                                                std::pair{300ull, off(60, 0)}, std::pair{420ull, off(67, 0)}}) {
                    // The events are listed by absolute frame and moved to an offset in whichever
                    // block holds them: with blocks of 64, frame 300 becomes offset 44 in the
                    // block starting at 256.
                    if (at >= start && at < start + block.frames) {
                        MidiEvent moved = event;
                        moved.sample_offset = static_cast<std::uint32_t>(at - start);
                        block.launched.push_back(moved);
                    }
                }
                render(block);
                all.insert(all.end(), out.begin(), out.end());
            }
            outputs.push_back(all);
        }
        for (std::size_t k = 1; k < outputs.size(); ++k) {
            // The number in the message is the place in the list of sizes, so 1 means blocks of 7
            // frames.
            ASSERT_EQ(outputs[k], outputs[0]) << "portamento " << portamento_ms << ", block size " << k;
        }
        // Outputs that were silent throughout would match each other too, so this makes sure there
        // was sound to compare.
        EXPECT_GT(*std::max_element(outputs[0].begin(), outputs[0].end()), 0.1f);
    }
}

// --- Glide ------------------------------------------------------------------------

TEST_F(SamplerTest, GlideReachesTheNewPitchAfterPortamentoRenderedFrames) {
    constexpr float kGlideRate = 48000.0f;
    // The audio has the device's rate, so the step equals the pitch, and 30000 frames are enough
    // to outlast the glide.
    cache_audio("a", steady_audio(30000, {1.0f}, 48000));
    QuillSynthState state = instant_state({sample_named("a")});
    state.portamento_ms = 100.0f;
    use_state(state);

    // The first note has no note before it and starts at its own pitch.
    render({.frames = 11, .launched = {on(60, 0), on(72, 10)}, .rate = kGlideRate});
    ASSERT_EQ(voices().size(), 2u);
    EXPECT_EQ(voices()[0].glide_remaining, 0u);
    EXPECT_DOUBLE_EQ(voices()[1].pitch, 1.0);  // from key 60's pitch
    // 100 ms at 48000 Hz is 4800 frames.
    EXPECT_EQ(voices()[1].glide_remaining, 4800u);

    // The note-on frame was silent and did not glide; 4799 more frames leave one step.
    render({.start = 11, .frames = 4799, .rate = kGlideRate});
    EXPECT_EQ(voices()[1].glide_remaining, 1u);
    // The pitch ratio moves in equal steps of 1 / 4800 from 1.0 to 2.0, so after 4799 of them it
    // is one step short of the target.
    EXPECT_NEAR(voices()[1].pitch, 2.0 - 1.0 / 4800.0, 1e-9);
    render({.start = 4810, .frames = 1, .rate = kGlideRate});
    EXPECT_EQ(voices()[1].glide_remaining, 0u);
    EXPECT_NEAR(voices()[1].pitch, 2.0, 1e-9);
}

TEST_F(SamplerTest, LegatoGlidesOnlyWhileAnotherNoteIsHeld) {
    struct Case {
        bool legato;
        bool first_released;
        bool glides;
    };
    // The fields are legato, first note released, and whether a glide is expected. With legato on,
    // releasing key 60 at frame 1 leaves nothing held when key 72 arrives at frame 2; with it off,
    // the released note still serves as the glide's origin.
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        cache_audio("a", steady_audio(1000));
        QuillSynthState state = instant_state({sample_named("a")});
        state.portamento_ms = 100.0f;
        state.legato = c.legato;
        use_state(state);
        forget_voices();

        Block block{.frames = 3, .launched = {on(60, 0)}};
        if (c.first_released) block.launched.push_back(off(60, 1));
        block.launched.push_back(on(72, 2));
        render(block);

        const SamplerVoice second = voices().back();
        EXPECT_EQ(second.key, 72);
        EXPECT_EQ(second.glide_remaining != 0, c.glides) << c.legato << c.first_released;
        // Key 72 starts on the block's last frame, which is silent and does not advance the glide,
        // so its pitch is still exactly the one it starts from.
        EXPECT_DOUBLE_EQ(second.pitch, c.glides ? 1.0 : 2.0);
    }
}

// --- Channels and pan -------------------------------------------------------------

TEST_F(SamplerTest, PanSplitsAMonoSampleBetweenTwoChannels) {
    // Each row is pan, left, right. The sides get (1 - pan) / 2 and (1 + pan) / 2, and a pan of
    // 3.0 is held at 1.0.
    const std::array<float, 3> cases[] = {{0.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {3.0f, 0.0f, 1.0f}};
    channels = 2;
    cache_audio("a", steady_audio(100));
    for (const auto& [pan, left, right] : cases) {
        QuillSynthSample sample = sample_named("a");
        sample.pan = pan;
        use_state(instant_state({sample}));
        forget_voices();
        render({.frames = 2, .launched = {on(60, 0)}});
        // Indexes 2 and 3 are the two channels of the second frame; the first is the silent
        // note-on frame.
        EXPECT_FLOAT_EQ(out[2], left) << pan;
        EXPECT_FLOAT_EQ(out[3], right) << pan;
    }
}

TEST_F(SamplerTest, SampleChannelsMapOntoDeviceChannels) {
    struct Case {
        std::vector<float> frame;  // the sample's channels
        std::size_t device_channels;
        std::vector<float> second_frame;
    };
    const Case cases[] = {
        {{0.8f}, 2, {0.4f, 0.4f}},             // mono feeds both, each at half by the centre pan
        {{0.2f, 0.6f}, 1, {0.2f}},             // a mono device hears channel 0 at full level
        {{0.2f, 0.6f}, 2, {0.1f, 0.3f}},
        {{0.2f, 0.6f}, 3, {0.1f, 0.3f, 0.3f}},  // extra outputs repeat the last source channel
    };
    for (const Case& c : cases) {
        channels = c.device_channels;
        cache_audio("a", steady_audio(100, c.frame));
        use_state(instant_state({sample_named("a")}));
        forget_voices();
        render({.frames = 2, .launched = {on(60, 0)}});
        // Leaves out the silent first frame, which takes up one value per device channel.
        const std::vector<float> second(out.begin() + static_cast<std::ptrdiff_t>(channels), out.end());
        ASSERT_EQ(second.size(), c.second_frame.size());
        for (std::size_t ch = 0; ch < channels; ++ch) EXPECT_FLOAT_EQ(second[ch], c.second_frame[ch]) << ch;
    }
}

TEST_F(SamplerTest, WritesStayInsideABufferShorterThanTheBlock) {
    use_one_steady_sample();
    channels = 2;
    // Three values hold one stereo frame and the left half of the next. The silent frame fills
    // two, and the 0.5 of frame 1 must land in the last slot with its right half dropped.
    std::vector<float> short_buffer(3, 0.0f);  // four stereo frames need eight
    render_into(short_buffer, {.frames = 4, .launched = {on(60, 0)}});
    EXPECT_EQ(short_buffer, (std::vector<float>{0.0f, 0.0f, 0.5f}));
}

TEST_F(SamplerTest, StereoVoicesMatchTheFirstTwoOfThreeChannelsThroughTheWholeEnvelope) {
    // Stereo voices without modulation take a shorter path; three channels
    // the general one. Attack, decay, sustain and release, a pitched and a
    // panned voice, mono and stereo samples, and a note that outlasts its
    // sample must come out the same sample for sample.
    struct Case {
        std::vector<float> frame;
        std::uint8_t key;
        float pan;
        std::size_t sample_frames;
    };
    // The last case steps by 1.3 x 2 = 2.6 source frames, so 150 frames run out after about 58
    // output frames, long before the note-off.
    const Case cases[] = {{{0.5f}, 60, 0.0f, 2000}, {{0.5f, -0.25f}, 67, 0.4f, 2000}, {{0.8f}, 55, -0.7f, 2000},
                          {{0.3f, 0.6f}, 72, 0.0f, 150}};
    for (const Case& c : cases) {
        std::vector<float> samples;
        for (std::size_t k = 0; k < c.sample_frames; ++k) {
            for (std::size_t ch = 0; ch < c.frame.size(); ++ch) {
                // Shifting the phase by the channel number makes the two channels differ, so
                // swapped channels would be noticed.
                samples.push_back(c.frame[ch] * std::sin(0.05f * static_cast<float>(k + ch)));
            }
        }
        auto audio = std::make_shared<DecodedAudio>();
        audio->channels = static_cast<std::uint16_t>(c.frame.size());
        audio->sample_rate = 1300;
        audio->samples = samples;
        cache_audio("a", audio);
        QuillSynthSample sample = sample_named("a");
        sample.pan = c.pan;
        QuillSynthState state = instant_state({sample});
        state.attack = 0.03f;
        state.decay = 0.05f;
        state.sustain = 0.6f;
        state.release = 0.07f;
        use_state(state);

        std::vector<std::vector<float>> outputs;
        for (std::size_t device_channels : {2u, 3u}) {
            channels = device_channels;
            forget_voices();
            std::vector<float> all;
            // Note on in the first block, off in the fourth; blocks of 37 frames.
            for (std::uint64_t block = 0; block < 8; ++block) {
                Block b{.start = block * 37, .frames = 37};
                if (block == 0) b.launched = {on(c.key, 3)};
                // The note-off falls at frame 3 x 37 + 10 = 121. Attack and decay take 80 frames
                // from frame 3, so the sustain is reached first, and the 70-frame release ends
                // within the eight blocks.
                if (block == 3) b.launched = {off(c.key, 10)};
                render(b);
                // Just the first two channels are kept, since the third has no counterpart in the
                // stereo run.
                for (std::size_t f = 0; f < 37; ++f) {
                    all.push_back(out[f * channels]);
                    all.push_back(out[f * channels + 1]);
                }
            }
            outputs.push_back(all);
        }
        ASSERT_EQ(outputs[0].size(), outputs[1].size());
        float loudest = 0.0f;
        for (std::size_t k = 0; k < outputs[0].size(); ++k) {
            ASSERT_EQ(outputs[0][k], outputs[1][k]) << "key " << int{c.key} << " sample " << k;
            loudest = std::max(loudest, std::fabs(outputs[0][k]));
        }
        // Guards against two silent outputs passing as a match.
        EXPECT_GT(loudest, 0.05f) << "key " << int{c.key};
    }
}

// --- Events in time order ------------------------------------------------------------

TEST_F(SamplerTest, RestartBlockReleasesHeldVoicesButPlaysItsOwnFirstNote) {
    use_one_steady_sample(1000, 0.01f);  // held voices fade over 10 frames
    render({.frames = 10, .launched = {on(50, 0)}});  // held from before the restart

    // A note of the track's own list exactly at the block's first sample.
    const std::vector<PianoRollNote> notes = {new_piano_roll_note(0.1f, 1.0f, 60, 127)};
    // The restart must release the voice of key 50 at sample 100 but leave alone the note that
    // starts on that same sample.
    EXPECT_TRUE(render({.start = 100, .frames = 4, .notes = notes, .restart = true}));

    const auto held = voices();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].release, 100u);
    EXPECT_EQ(held[1].key, 60);
    EXPECT_FALSE(held[1].release.has_value());
    // The old note fades from full level while the new one plays.
    const float expected[] = {1.0f, 1.9f, 1.8f, 1.7f};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
    // Resets come before the notes; the note-on is handed on with them.
    ASSERT_EQ(events.size(), 32u + 16u * 128u + 1u);
    EXPECT_EQ(events.back(), on(60, 0));
}

TEST_F(SamplerTest, LoopWrapPlaysTheNoteAtTheLoopStart) {
    use_one_steady_sample(1000, 0.01f);
    render({.frames = 10, .launched = {on(60, 0)}});  // the same key, held when the loop wraps

    // Old and new voice share key 60, so the release at the wrap must pick out the voice that was
    // sounding before and not go by the key alone.
    EXPECT_TRUE(render({.start = 100, .frames = 4, .launched = {on(60, 0)}, .looped = true}));

    const auto held = voices();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].release, 100u);
    EXPECT_EQ(held[1].start_sample, 100u);
    EXPECT_FALSE(held[1].release.has_value());
    // Three frames into its fade the old voice is at 0.7, on top of the new one at 1.0.
    EXPECT_NEAR(out[3], 1.7f, 1e-5f);
}

TEST_F(SamplerTest, KeyReleasedAndStruckAgainInOneBlockSounds) {
    use_one_steady_sample();
    // The note-off must reach just the voice sounding at frame 10. If note-ons were handled ahead
    // of note-offs, the second strike would be cut as well.
    EXPECT_TRUE(render({.frames = 30, .launched = {on(60, 0), off(60, 10), on(60, 20)}}));

    const auto held = voices();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].release, 10u);
    EXPECT_EQ(held[1].start_sample, 20u);
    EXPECT_FALSE(held[1].release.has_value());
    // With no release time the first voice is silent here, though it stays in the list until the
    // block is done.
    EXPECT_FLOAT_EQ(out[15], 0.0f);
    EXPECT_FLOAT_EQ(out[21], 1.0f);
    EXPECT_FLOAT_EQ(out[29], 1.0f);
}

TEST_F(SamplerTest, LiveInputLeavesTheQueueAndPlaysAtItsOffset) {
    use_one_steady_sample();
    track.live_midi.set({on(64, 2)});

    render({.frames = 4});
    // The run takes the live events out of the queue; left there, they would play again in the
    // next block.
    EXPECT_TRUE(track.live_midi.get().empty());
    EXPECT_EQ(events, (std::vector<MidiEvent>{on(64, 2)}));
    ASSERT_EQ(voices().size(), 1u);
    EXPECT_EQ(voices()[0].start_sample, 2u);
    // The note starts at offset 2 and is silent on that frame, so sound begins at frame 3.
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

// --- Busy locks and silence -------------------------------------------------------------

TEST_F(SamplerTest, BusyCacheKeepsEveryVoiceWhereItWas) {
    cache_audio("a", counting_audio(1000));
    use_state(instant_state({sample_named("a")}));
    render({.start = 0, .frames = 5, .launched = {on(60, 0)}});
    ASSERT_EQ(out, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));

    {
        LockHeldElsewhere held(cache);
        // The run cannot get at the audio, so it writes silence but still reports true, because
        // the voice from the first block lives on.
        EXPECT_TRUE(render({.start = 5, .frames = 5, .launched = {on(62, 1)}}));
    }
    EXPECT_EQ(out, std::vector<float>(5, 0.0f));
    ASSERT_EQ(voices().size(), 1u);  // and the note in the busy block started nothing
    // Four frames were heard before the block, reading positions 0 to 3, and the busy block must
    // not advance past 4.
    EXPECT_DOUBLE_EQ(voices()[0].position, 4.0);

    render({.start = 10, .frames = 5});
    // Playback goes on from source frame 4, which holds 5: the busy block is a pause, not a skip.
    EXPECT_EQ(out, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f, 9.0f}));
}

TEST_F(SamplerTest, SlowAttackStartingAtTheEndOfABlockKeepsItsVoice) {
    cache_audio("a", steady_audio(1000));
    QuillSynthState state = instant_state({sample_named("a")});
    // One second is 1000 frames, so the level climbs by 0.001 a frame.
    state.attack = 1.0f;
    use_state(state);

    // The note starts on the last frame, so the whole block is silent. The voice must survive
    // that, since silence alone does not mean that it has ended.
    EXPECT_TRUE(render({.start = 0, .frames = 10, .launched = {on(60, 9)}}));
    ASSERT_EQ(voices().size(), 1u);

    render({.start = 10, .frames = 2});
    EXPECT_NEAR(out[0], 0.001f, 1e-6f);
    EXPECT_NEAR(out[1], 0.002f, 1e-6f);
}

TEST_F(SamplerTest, HeldVoiceDecayedToSilenceLastsUntilItsReleaseHasPassed) {
    cache_audio("a", steady_audio(1000));
    QuillSynthState state = instant_state({sample_named("a")});
    // With no attack or decay time the voice is silent again from the frame after its note-on,
    // although its key is still held.
    state.sustain = 0.0f;
    state.release = 0.01f;  // 10 frames
    use_state(state);

    EXPECT_TRUE(render({.start = 0, .frames = 10, .launched = {on(60, 0)}}));
    EXPECT_TRUE(render({.start = 10, .frames = 10}));
    EXPECT_EQ(out, std::vector<float>(10, 0.0f));
    // The release starts at frame 20 and lasts 10 frames, so the voice is kept through this block
    // and is gone in the one starting at 30. Its end is decided by time, not by level.
    EXPECT_TRUE(render({.start = 20, .frames = 10, .launched = {off(60, 0)}}));
    EXPECT_FALSE(render({.start = 30, .frames = 10}));
}

TEST_F(SamplerTest, BusySettingsSkipTheBlockAndLeaveLiveInputQueued) {
    use_one_steady_sample();
    track.live_midi.set({on(60, 0)});
    {
        LockHeldElsewhere held(track.sampler_state);
        // Without the settings nothing is gathered: the live note waits in the queue for a later
        // block, while the launched note is not handed on.
        EXPECT_FALSE(render({.frames = 4, .launched = {on(61, 0)}}));
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(track.live_midi.get().size(), 1u);
    EXPECT_TRUE(voices().empty());
}

TEST_F(SamplerTest, BusyVoicesStillHandOnTheGatheredEvents) {
    use_one_steady_sample();
    track.live_midi.set({on(62, 1)});
    {
        LockHeldElsewhere held(track.sampler_voices);
        // Here the gathering has already happened when the voices turn out to be busy, so the
        // queue is emptied and the events are handed on, but no voice starts and nothing is
        // written.
        EXPECT_FALSE(render({.frames = 4, .launched = {on(61, 0)}}));
    }
    EXPECT_EQ(events, (std::vector<MidiEvent>{on(61, 0), on(62, 1)}));
    EXPECT_TRUE(track.live_midi.get().empty());
    EXPECT_TRUE(voices().empty());
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

TEST_F(SamplerTest, NoSettingsOrNoSamplesPlayNothing) {
    cache_audio("a", steady_audio(100));
    EXPECT_FALSE(render({.frames = 4, .launched = {on(60, 0)}}));  // no settings at all
    EXPECT_TRUE(events.empty());

    // Settings that exist but list no samples must behave like missing settings, down to emptying
    // the event list.
    use_state(instant_state({}));
    events = {on(1, 1)};  // left over from another track's block
    EXPECT_FALSE(render({.frames = 4, .launched = {on(60, 0)}}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(voices().empty());
}

}  // namespace
}  // namespace velmora
