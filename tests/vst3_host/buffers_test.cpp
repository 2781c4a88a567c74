/*
 * Checks the conversions between the host's MIDI events and interleaved audio on one side and VST3
 * event records and per-channel buffers on the other. Buffers are prepared with a channel count
 * and a frame count before samples go in or out. When the channel counts differ, the expected
 * values show two channels averaged into one, one channel copied to both outputs, and extra
 * outputs silenced.
 */
#include <gtest/gtest.h>

#include "app/plugins/vst3/vst3_buffers.h"

namespace velmora {
namespace {

TEST(Vst3Buffers, NoteEventsBecomeRecords) {
    // Velocity 127 is the top of the MIDI range and maps to 1.0, channel and offset pass through
    // unchanged, and the note id is -1.
    const auto on = to_vst3_event(midi_note_on_at(3, 60, 127, 17));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->type, vst3::Event::kNoteOnEvent);
    EXPECT_EQ(on->sample_offset, 17);
    EXPECT_EQ(on->note_on.channel, 3);
    EXPECT_EQ(on->note_on.pitch, 60);
    EXPECT_FLOAT_EQ(on->note_on.velocity, 1.0f);
    EXPECT_EQ(on->note_on.note_id, -1);
    EXPECT_EQ(on->note_on.length, 0);
    const auto off = to_vst3_event(midi_note_off_at(0, 61, 0, 5));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->type, vst3::Event::kNoteOffEvent);
    EXPECT_EQ(off->note_off.pitch, 61);
    EXPECT_FLOAT_EQ(off->note_off.velocity, 0.0f);
    EXPECT_EQ(off->note_off.note_id, -1);
    // A control change has no event record here, so the result is empty.
    EXPECT_FALSE(to_vst3_event(midi_control_change(0, 7, 100)));
    EXPECT_FLOAT_EQ(to_vst3_event(midi_note_on_at(0, 60, 200, 0))->note_on.velocity, 1.0f);  // clamped
}

TEST(Vst3Buffers, InterleavingFollowsTheChannelRules) {
    ChannelBuffers stereo;
    stereo.prepare(2, 2);
    stereo.channels[0] = {1.0f, 2.0f};
    stereo.channels[1] = {3.0f, 4.0f};
    std::vector<float> mono(2);
    interleave_output(stereo, mono, 1, 2);
    // Each mono frame is the average: (1 + 3) / 2 = 2 and (2 + 4) / 2 = 3.
    EXPECT_EQ(mono, (std::vector<float>{2.0f, 3.0f}));
    // The 9s show that the third channel is overwritten with silence, not skipped.
    std::vector<float> three(6, 9.0f);
    interleave_output(stereo, three, 3, 2);
    EXPECT_EQ(three, (std::vector<float>{1, 3, 0, 2, 4, 0}));

    ChannelBuffers one;
    one.prepare(1, 2);
    one.channels[0] = {0.5f, 0.25f};
    std::vector<float> out(4);
    interleave_output(one, out, 2, 2);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f}));
}

TEST(Vst3Buffers, DeinterleavingReadsTheFirstTwoChannels) {
    const std::vector<float> input = {1, 3, 9, 2, 4, 9};  // three channels
    ChannelBuffers stereo;
    stereo.prepare(2, 2);
    deinterleave_input(input, 3, 2, stereo);
    EXPECT_EQ(stereo.channels[0], (std::vector<float>{1, 2}));
    EXPECT_EQ(stereo.channels[1], (std::vector<float>{3, 4}));
    ChannelBuffers mono;
    mono.prepare(1, 2);
    deinterleave_input(input, 3, 2, mono);
    // The average of the first two channels again; the 9s of the third do not count.
    EXPECT_EQ(mono.channels[0], (std::vector<float>{2, 3}));
    // The pointer table must still address the channel's storage after filling.
    EXPECT_EQ(stereo.pointers[1], stereo.channels[1].data());
}

}  // namespace
}  // namespace velmora
