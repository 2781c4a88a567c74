/*
 * Checks clip playback at two levels: mixing one clip's decoded audio into an interleaved block,
 * and turning a launched slot into what one block needs from it. The render tests feed audio whose
 * values reveal the source position or channel, so expected output can be worked out by hand. The
 * slot tests go from lengths in beats to an audio item looked up in a cache, or to MIDI events
 * with offsets inside a block. Timeline positions are in device samples, and blocks and clips are
 * half-open ranges.
 */
#include "app/mix/clip_playback.h"

#include <gtest/gtest.h>

#include "support/lock_held_elsewhere.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace velmora {
namespace {

using testing::LockHeldElsewhere;

// Mono audio whose frame k holds k + 1, so the value read names the source
// position (plus one) and differs from silence.
DecodedAudio counting_audio(std::size_t frames, std::uint32_t rate) {
    DecodedAudio audio;
    audio.channels = 1;
    audio.sample_rate = rate;
    for (std::size_t k = 0; k < frames; ++k) audio.samples.push_back(static_cast<float>(k + 1));
    return audio;
}

// Repeats one interleaved frame, whose size sets the channel count. The read position then has no
// effect on the result, which leaves only channel mapping and gain to test.
DecodedAudio steady_audio(std::size_t frames, const std::vector<float>& frame, std::uint32_t rate = 1000) {
    DecodedAudio audio;
    audio.channels = static_cast<std::uint16_t>(frame.size());
    audio.sample_rate = rate;
    for (std::size_t k = 0; k < frames; ++k) audio.samples.insert(audio.samples.end(), frame.begin(), frame.end());
    return audio;
}

// Start, length and offset are in device samples, not source frames. The path is only a label here
// because render_clip_block is handed its audio directly, and the gain keeps its default, which
// the tests on raw values need to be 1.
ScheduledAudioClip clip_at(std::uint64_t start, std::uint64_t length, std::uint64_t offset = 0,
                           float time_factor = 1.0f) {
    ScheduledAudioClip clip;
    clip.path = std::make_shared<const std::string>("clip.wav");
    clip.start_sample = start;
    clip.length_samples = length;
    clip.offset_samples = offset;
    clip.time_factor = time_factor;
    return clip;
}

// --- render_clip_block -------------------------------------------------------------

TEST(RenderClipBlockTest, ReadsRateRatioOverTimeFactorSourceFramesPerFrame) {
    struct Case {
        std::uint32_t audio_rate;
        float device_rate;
        float time_factor;
        double frames_per_frame;
    };
    // The step is audio_rate / device_rate / time_factor, with the factor held at 0.01 or more:
    // 44100 / 48000 is 0.91875, and 1000 / 1000 / 0.01 is 100.
    const Case cases[] = {
        {44100, 48000.0f, 1.0f, 0.91875},
        {1000, 1000.0f, 2.0f, 0.5},  // half speed
        {1000, 1000.0f, 0.0f, 100.0},  // time factors below 0.01 count as 0.01
        {1000, 1000.0f, -1.0f, 100.0},
        {2000, 1000.0f, 1.0f, 2.0},
    };
    const std::size_t frames = 16;
    for (const Case& c : cases) {
        // The fastest case reads up to frame 15 * 100 = 1500, so 5000 frames keep wrapping out of
        // this test.
        const DecodedAudio audio = counting_audio(5000, c.audio_rate);
        std::vector<float> out(frames, 0.0f);
        render_clip_block(out, 1, clip_at(0, 1000, 0, c.time_factor), audio, 0, frames, c.device_rate);
        for (std::size_t i = 0; i < frames; ++i) {
            // Because the audio is a straight line, position p must read p + 1 even between
            // frames. At a step of 0.91875, output 1 is 1.91875, a blend of source frames 0 and 1;
            // picking the nearest frame would give 2.
            EXPECT_NEAR(out[i], 1.0 + static_cast<double>(i) * c.frames_per_frame, 1e-3) << c.frames_per_frame << " @" << i;
        }
    }
}

TEST(RenderClipBlockTest, ClipLongerThanItsAudioRepeatsFromTheFirstFrame) {
    // A 10 s clip over a 4 s file, at 10 frames per second.
    const DecodedAudio audio = counting_audio(40, 10);
    std::vector<float> out(100, 0.0f);
    render_clip_block(out, 1, clip_at(0, 100), audio, 0, 100, 10.0f);
    // Outputs 0 to 39 read 1 to 40, output 40 is back at 1, and the third pass is cut off by the
    // clip's end after reading 20.
    for (std::size_t i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(out[i], static_cast<float>(i % 40 + 1)) << i;
}

TEST(RenderClipBlockTest, OffsetIsScaledLikeThePosition) {
    const DecodedAudio audio = counting_audio(1000, 2000);  // 2:1 against the device
    std::vector<float> out(2, 0.0f);
    // The offset of 100 device samples becomes source frame 200, which holds 201, and the next
    // output is two frames on, at 203. An unscaled offset would start at 101.
    render_clip_block(out, 1, clip_at(0, 100, 100), audio, 0, 2, 1000.0f);
    EXPECT_EQ(out, (std::vector<float>{201.0f, 203.0f}));
}

TEST(RenderClipBlockTest, SourceChannelsMapOntoDeviceChannelsWithTheClipGain) {
    struct Case {
        std::vector<float> frame;
        std::size_t device_channels;
        std::vector<float> expected;
    };
    // With a gain of 0.5, the stereo frame {0.2, 0.6} gives 0.1 and 0.3. Device channels beyond
    // the source's last one repeat that last channel, so the third output is 0.3 again.
    const Case cases[] = {
        {{0.8f}, 2, {0.4f, 0.4f}},             // mono feeds every channel
        {{0.2f, 0.6f}, 1, {0.1f}},             // a mono device plays the left channel
        {{0.2f, 0.6f}, 2, {0.1f, 0.3f}},
        {{0.2f, 0.6f}, 3, {0.1f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        ScheduledAudioClip clip = clip_at(0, 10);
        clip.gain = 0.5f;
        std::vector<float> out(c.device_channels, 0.0f);
        render_clip_block(out, c.device_channels, clip, steady_audio(10, c.frame), 0, 1, 1000.0f);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t ch = 0; ch < out.size(); ++ch) EXPECT_FLOAT_EQ(out[ch], c.expected[ch]) << ch;
    }
}

TEST(RenderClipBlockTest, OnlyTheClipsFramesAreAddedIntoTheBlock) {
    const DecodedAudio audio = counting_audio(100, 1000);
    // Starting from 1 rather than 0 tells adding apart from overwriting: the clip's first frame
    // must give 1 + 1 = 2.
    std::vector<float> out(20, 1.0f);
    render_clip_block(out, 1, clip_at(10, 5), audio, 0, 20, 1000.0f);  // starts and ends inside the block
    for (std::size_t i = 0; i < 20; ++i) {
        // The clip covers samples 10 to 14, so its source is read from frame 0 at block frame 10.
        // Sample 15 is already outside.
        const float expected = i >= 10 && i < 15 ? 1.0f + static_cast<float>(i - 10 + 1) : 1.0f;
        EXPECT_FLOAT_EQ(out[i], expected) << i;
    }

    std::vector<float> untouched(8, 1.0f);
    // These two blocks only touch the clip: one starts at its end, 15, and the other ends at its
    // start, 10. An inclusive comparison at either edge would add a sample.
    render_clip_block(untouched, 1, clip_at(10, 5), audio, 15, 23, 1000.0f);  // after the clip
    render_clip_block(untouched, 1, clip_at(10, 5), audio, 2, 10, 1000.0f);   // before it
    EXPECT_EQ(untouched, std::vector<float>(8, 1.0f));
}

TEST(RenderClipBlockTest, NothingUsableRendersNothingAndNothingBecomesNaN) {
    std::vector<float> out(4, 0.0f);
    // Default-constructed audio has no frames, so there is nothing to wrap the read position
    // around and the block must stay as it was.
    render_clip_block(out, 1, clip_at(0, 10), DecodedAudio{}, 0, 4, 1000.0f);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));

    // A device rate of 0 would make the step infinite if it were used as a divisor. Only finite
    // output is required here, not particular values.
    render_clip_block(out, 1, clip_at(0, 10), counting_audio(10, 1000), 0, 4, 0.0f);
    for (const float x : out) EXPECT_TRUE(std::isfinite(x));

    std::vector<float> short_buffer(3, 0.0f);  // two stereo frames need four
    // The buffer ends in the middle of the second frame. Its left sample is still written and its
    // right one is dropped, so writing is bounded by the buffer and not by the frame count.
    render_clip_block(short_buffer, 2, clip_at(0, 10), counting_audio(10, 1000), 0, 2, 1000.0f);
    EXPECT_EQ(short_buffer, (std::vector<float>{1.0f, 1.0f, 2.0f}));
}

TEST(RenderClipBlockTest, StereoBlocksHoldTheSameSamplesAsTheFirstTwoOfThreeChannels) {
    // A stereo block takes a shorter path; a three-channel block the general
    // one. Their first two channels must agree sample for sample, for plain,
    // resampled, stretched, offset and wrapping clips of mono and stereo audio.
    struct Case {
        std::uint32_t audio_rate;
        float time_factor;
        std::uint64_t offset;
        std::uint16_t source_channels;
    };
    // At a device rate of 1000, the last case turns an offset of 90 into source frame 270, far
    // past the 50 frames of audio, so it has to wrap before its first read.
    const Case cases[] = {{1000, 1.0f, 0, 1}, {1000, 1.0f, 7, 2}, {1470, 1.0f, 0, 2},
                          {1000, 1.7f, 3, 1}, {441, 0.6f, 0, 2},  {3000, 1.0f, 90, 1}};
    for (const Case& c : cases) {
        DecodedAudio audio;
        audio.channels = c.source_channels;
        audio.sample_rate = c.audio_rate;
        for (std::size_t k = 0; k < 50 * c.source_channels; ++k) {
            // The sine plus a small sawtooth gives an uneven signal, so reading a neighbouring
            // frame or the wrong channel shows up as a different value.
            audio.samples.push_back(std::sin(0.37f * static_cast<float>(k)) + 0.01f * static_cast<float>(k % 7));
        }
        ScheduledAudioClip clip = clip_at(5, 400, c.offset, c.time_factor);
        clip.gain = 0.7f;
        // The first block includes five frames before the clip starts at 5, and the later ones
        // begin in the middle of the clip, where the position has to be derived from the block
        // start.
        for (std::uint64_t block_start : {0ull, 64ull, 256ull}) {
            std::vector<float> stereo(128 * 2, 0.25f);
            std::vector<float> three(128 * 3, 0.25f);
            render_clip_block(stereo, 2, clip, audio, block_start, block_start + 128, 1000.0f);
            render_clip_block(three, 3, clip, audio, block_start, block_start + 128, 1000.0f);
            for (std::size_t f = 0; f < 128; ++f) {
                for (std::size_t ch = 0; ch < 2; ++ch) {
                    // The comparison is exact, without a tolerance. Both paths must therefore do
                    // the same arithmetic in the same order, and a change to one that only alters
                    // rounding fails here.
                    ASSERT_EQ(stereo[f * 2 + ch], three[f * 3 + ch])
                        << "rate " << c.audio_rate << " factor " << c.time_factor << " block " << block_start
                        << " frame " << f << " channel " << ch;
                }
            }
        }
    }
}

// --- Launched clips ------------------------------------------------------------------

PerformanceSlot audio_slot(SharedAudio audio, Locked<AudioCache>& cache) {
    // The id, track and start are distinct nonzero values, so a field copied from the wrong place
    // into the item is noticed.
    PerformanceSlot slot;
    slot.clip.id = 7;
    slot.clip.length_beats = 2.0f;
    slot.clip.audio_path = "clip.wav";
    slot.audio_path = std::make_shared<const std::string>("clip.wav");
    slot.track = 3;
    slot.start_sample = 500;
    // Passing null leaves the cache without this path, which is how the uncached case is built.
    if (audio) cache.lock()->insert("clip.wav", std::move(audio));
    return slot;
}

PerformanceSlot midi_slot(std::vector<PianoRollNote> notes, bool looping) {
    PerformanceSlot slot;
    slot.clip.is_midi = true;
    // The notes passed in are placed in the same beats as the clip's start, so a note at beat 9 is
    // one beat into the clip. At 100 samples per beat it falls on sample 1000 + 100 = 1100.
    slot.clip.start_beats = 8.0f;
    slot.clip.length_beats = 4.0f;
    slot.clip.midi_notes = std::move(notes);
    slot.looping = looping;
    slot.start_sample = 1000;
    return slot;
}

TEST(SlotPlaySamplesTest, LengthInSamplesWithAQuarterBeatAtLeast) {
    struct Case {
        bool looping;
        float length_beats;
        double samples_per_beat;
        std::uint64_t expected;
    };
    // Looping gives one fixed, huge length whatever the beats are. Otherwise 0.1 and -1 beats both
    // count as 0.25, which is 25 samples, and 1 beat at 0.001 samples per beat is raised to a
    // whole sample so that the length is not 0.
    const Case cases[] = {
        {true, 4.0f, 100.0, 0x3fffffffffffffffull},
        {false, 0.1f, 100.0, 25},
        {false, 2.0f, 100.0, 200},
        {false, -1.0f, 100.0, 25},
        {false, 1.0f, 0.001, 1},
    };
    for (const Case& c : cases) {
        PerformanceSlot slot;
        slot.looping = c.looping;
        slot.clip.length_beats = c.length_beats;
        EXPECT_EQ(slot_play_samples(slot, c.samples_per_beat), c.expected) << c.length_beats;
    }
}

TEST(SlotLoopBeatsTest, SourceLengthOfTheClipKindElseItsLength) {
    struct Case {
        bool is_midi;
        std::optional<float> midi_source, audio_source;
        float length;
        float expected;
    };
    // The source length of the other kind is not a fallback: the second row has an audio source of
    // 3 but, being MIDI, uses its clip length of 4. The last row shows the lower limit of 0.25
    // beats.
    const Case cases[] = {
        {true, 8.0f, 3.0f, 4.0f, 8.0f},
        {true, std::nullopt, 3.0f, 4.0f, 4.0f},
        {false, 8.0f, 3.0f, 4.0f, 3.0f},
        {false, 8.0f, std::nullopt, 4.0f, 4.0f},
        {true, 0.1f, std::nullopt, 4.0f, 0.25f},
    };
    for (const Case& c : cases) {
        PerformanceSlot slot;
        slot.clip.is_midi = c.is_midi;
        slot.clip.midi_source_beats = c.midi_source;
        slot.clip.audio_source_beats = c.audio_source;
        slot.clip.length_beats = c.length;
        EXPECT_FLOAT_EQ(slot_loop_beats(slot), c.expected);
    }
}

TEST(SlotAudioItemTest, ItemCarriesTheSlotsClipAndSharesItsPath) {
    Locked<AudioCache> cache;
    auto audio = std::make_shared<const DecodedAudio>(counting_audio(10, 1000));
    PerformanceSlot slot = audio_slot(audio, cache);
    slot.clip.audio_offset_beats = 0.5f;
    slot.clip.audio_gain = 0.8f;
    // A time factor of 0 would stop the source or divide by zero, so the item is expected to carry
    // 0.01.
    slot.clip.audio_time_mul = 0.0f;
    slot.clip.audio_pitch_semitones = 3.0f;
    slot.clip.audio_stretch_mode = AudioStretchMode::Speed;
    slot.clip.audio_formant_scale = 1.2f;

    const auto item = slot_audio_item(slot, 100.0, cache);
    ASSERT_TRUE(item.has_value());
    // This compares pointers and not text, so an item holding its own copy of the string would
    // fail.
    EXPECT_EQ(item->clip.path.get(), slot.audio_path.get());
    EXPECT_EQ(item->clip.clip_id, 7u);
    EXPECT_EQ(item->clip.track_index, 3u);
    EXPECT_EQ(item->clip.start_sample, 500u);
    EXPECT_EQ(item->clip.length_samples, 200u);
    EXPECT_EQ(item->clip.offset_samples, 50u);
    EXPECT_FLOAT_EQ(item->clip.gain, 0.8f);
    EXPECT_FLOAT_EQ(item->clip.time_factor, 0.01f);
    EXPECT_FLOAT_EQ(item->clip.pitch_semitones, 3.0f);
    EXPECT_EQ(item->clip.stretch_mode, AudioStretchMode::Speed);
    EXPECT_FLOAT_EQ(item->clip.formant_scale, 1.2f);
    EXPECT_EQ(item->audio, audio);

    slot.looping = true;
    // At 100 samples per beat this would be -200, which the unsigned offset cannot hold, so a
    // negative offset becomes 0.
    slot.clip.audio_offset_beats = -2.0f;
    const auto looping = slot_audio_item(slot, 100.0, cache);
    ASSERT_TRUE(looping.has_value());
    EXPECT_EQ(looping->clip.length_samples, kUnboundedPlaySamples);
    EXPECT_EQ(looping->clip.offset_samples, 0u);
}

TEST(SlotAudioItemTest, NoItemForMidiPathlessUncachedOrBusyCache) {
    Locked<AudioCache> cache;
    // This check must come before the next slot is built, because that inserts audio into the same
    // cache under the same path.
    PerformanceSlot uncached = audio_slot(nullptr, cache);
    EXPECT_FALSE(slot_audio_item(uncached, 100.0, cache).has_value());

    PerformanceSlot slot = audio_slot(std::make_shared<const DecodedAudio>(counting_audio(10, 1000)), cache);
    PerformanceSlot midi = slot;
    midi.clip.is_midi = true;
    EXPECT_FALSE(slot_audio_item(midi, 100.0, cache).has_value());
    PerformanceSlot pathless = slot;
    pathless.audio_path = nullptr;
    EXPECT_FALSE(slot_audio_item(pathless, 100.0, cache).has_value());
    {
        // The cache stays locked until the closing brace. The lookup has to give up at once, since
        // one that waited for the lock would never return.
        LockHeldElsewhere held(cache);
        EXPECT_FALSE(slot_audio_item(slot, 100.0, cache).has_value());
    }
    // The unchanged slot succeeds once the lock is free, so each refusal above came from the one
    // thing that was altered.
    EXPECT_TRUE(slot_audio_item(slot, 100.0, cache).has_value());
}

using TimedEvent = std::tuple<std::uint64_t, MidiEvent::Kind, std::uint8_t>;  // absolute sample, kind, key

// The slot's events over consecutive blocks, at absolute sample positions.
std::vector<TimedEvent> events_over(const PerformanceSlot& slot, std::uint64_t from, std::uint64_t to,
                                    std::uint64_t block, double samples_per_beat) {
    std::vector<TimedEvent> all;
    std::vector<MidiEvent> events;
    for (std::uint64_t a = from; a < to; a += block) {
        // One list is reused for all blocks, which works because each call replaces its contents.
        // Events left over from an earlier block would be counted again at a wrong position.
        slot_note_events(slot, a, a + block, samples_per_beat, events);
        for (const MidiEvent& e : events) all.emplace_back(a + e.sample_offset, e.kind, e.key);
    }
    // Sorting by sample, then kind, then key makes the result independent of the order in which a
    // block lists its events. The last block may reach past the end of the range.
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<std::uint64_t> note_on_times(const std::vector<TimedEvent>& events, std::uint8_t key) {
    std::vector<std::uint64_t> times;
    for (const auto& [at, kind, k] : events) {
        if (kind == MidiEvent::Kind::NoteOn && k == key) times.push_back(at);
    }
    return times;
}

TEST(SlotNoteEventsTest, LoopingClipRepeatsEveryNoteEveryLoop) {
    // A 4-beat loop at 100 samples per beat, launched at sample 1000; notes
    // at relative beats 1 and 5 (beyond the loop).
    const PerformanceSlot slot = midi_slot(
        {new_piano_roll_note(9.0f, 0.5f, 60, 100), new_piano_roll_note(13.0f, 0.5f, 64, 100)}, true);

    // The first block covers 936 to 1000 and ends just as the slot starts, so it must stay empty.
    const auto events = events_over(slot, 936, 2400, 64, 100.0);
    EXPECT_EQ(note_on_times(events, 60), (std::vector<std::uint64_t>{1100, 1500, 1900, 2300}));
    // The note at relative beat 5 first sounds at its own time, 1000 + 500, and is not folded back
    // to 1100. After that it repeats every 400 samples like the other.
    EXPECT_EQ(note_on_times(events, 64), (std::vector<std::uint64_t>{1500, 1900, 2300}));
    EXPECT_NE(std::find(events.begin(), events.end(), TimedEvent{1150, MidiEvent::Kind::NoteOff, 60}), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), TimedEvent{2350, MidiEvent::Kind::NoteOff, 64}), events.end());
}

TEST(SlotNoteEventsTest, ClipThatDoesNotLoopPlaysItsNotesOnce) {
    const PerformanceSlot slot = midi_slot({new_piano_roll_note(9.0f, 0.5f, 60, 100)}, false);
    const auto events = events_over(slot, 1000, 3000, 64, 100.0);
    // The range runs well past the clip's end at 1400, and the whole list is compared, so a repeat
    // or a stray note-off would fail.
    EXPECT_EQ(events, (std::vector<TimedEvent>{{1100, MidiEvent::Kind::NoteOn, 60}, {1150, MidiEvent::Kind::NoteOff, 60}}));
}

TEST(SlotNoteEventsTest, SlotLaunchedInThePreviousBlockCatchesUpItsSoundingNotes) {
    // The note sounds from sample 1000 to 1400.
    const PerformanceSlot slot = midi_slot({new_piano_roll_note(8.0f, 4.0f, 60, 90)}, false);
    std::vector<MidiEvent> events;

    // The note-on at 1000 lies before this block, so it is sent late, at offset 0. Its note-off at
    // 1400 is still to come.
    slot_note_events(slot, 1050, 1150, 100.0, events);  // launched 50 samples before a 100-sample block
    EXPECT_EQ(events, (std::vector<MidiEvent>{midi_note_on_at(0, 60, 90, 0)}));

    // The start is now exactly one block length back, and the limit is exclusive. A looser limit
    // would trigger the note a second time.
    slot_note_events(slot, 1100, 1200, 100.0, events);  // a whole block length ago: no catch-up
    EXPECT_TRUE(events.empty());
}

TEST(SlotNoteEventsTest, NoteOfZeroLengthEndsOneSampleAfterItStarts) {
    const PerformanceSlot slot = midi_slot({new_piano_roll_note(9.0f, 0.0f, 60, 100)}, false);
    std::vector<MidiEvent> events;
    // The start is 1000 + 1 * 10, offset 10. With the end only 0.1 sample later, both would round
    // to the same sample, so the note-off is moved to 11.
    slot_note_events(slot, 1000, 1020, 10.0, events);  // 0.01 beat is 0.1 sample
    EXPECT_EQ(events, (std::vector<MidiEvent>{midi_note_on_at(0, 60, 100, 10), midi_note_off_at(0, 60, 0, 11)}));
}

TEST(SlotNoteEventsTest, AudioOrEmptyClipsClearTheList) {
    // The list starts with a stale event, because an early return that skipped the clearing would
    // send it again.
    std::vector<MidiEvent> events = {midi_note_on(0, 1, 1)};
    PerformanceSlot audio;
    slot_note_events(audio, 0, 100, 100.0, events);
    EXPECT_TRUE(events.empty());

    events = {midi_note_on(0, 1, 1)};
    slot_note_events(midi_slot({}, true), 1000, 1100, 100.0, events);
    EXPECT_TRUE(events.empty());
}

TEST(SlotNoteEventsTest, LoopingClipWithoutTempoPlaysOnePass) {
    // Every repeat would fall on the start sample; the pass count must not run away.
    const PerformanceSlot slot = midi_slot({new_piano_roll_note(9.0f, 0.5f, 60, 100)}, true);
    std::vector<MidiEvent> events;
    slot_note_events(slot, 1000, 1010, 0.0, events);
    // With 0 samples per beat the note's one-beat delay vanishes, so it starts at offset 0, and
    // the minimum of one sample puts its end at 1.
    EXPECT_EQ(events, (std::vector<MidiEvent>{midi_note_on_at(0, 60, 100, 0), midi_note_off_at(0, 60, 0, 1)}));
}

}  // namespace
}  // namespace velmora
