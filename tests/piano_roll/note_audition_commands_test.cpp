// Hearing a key of the piano roll: the output's test tone follows the key,
// and the key's events go to the selected track's instrument queue.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/note_audition_commands.h"
#include "arranger/clip_commands_fixture.h"

namespace velmora {
namespace {

using testing::track_of;

// Runs the audition commands on an application with two empty tracks and looks at the two places a
// struck key shows up: the engine's test tone and the live MIDI queue of the selected track. A
// test sets the selection where it matters, strikes or releases keys, then reads both back.
// Nothing empties the queues in between, so events pile up in the order they were sent.
class NoteAudition : public testing::ClipCommandsTest {
protected:
    NoteAudition() { use_tracks({track_of({}), track_of({})}); }

    std::vector<MidiEvent> queued(std::size_t track) {
        return *app.track_runtimes.at(track).state->live_midi.lock();
    }
};

TEST_F(NoteAudition, TheTestToneTakesTheKeysPitchAndStopsAtTheNoteOff) {
    struct Case {
        std::uint8_t note;
        float hz;
    };
    // The pitch is 440 Hz at note 69 times 2^(1/12) per semitone: 57 lies an octave below at half,
    // and 60 gives 440 * 2^(-9/12) = 261.6256.
    for (const Case c : {Case{69, 440.0f}, Case{57, 220.0f}, Case{81, 880.0f}, Case{60, 261.6256f}}) {
        audition_note_on(app, c.note, 100);
        EXPECT_NEAR(app.engine->test_tone_freq.load(), c.hz, 1e-3f) << int(c.note);
        EXPECT_TRUE(app.engine->test_tone_on.load());
        audition_note_off(app, c.note);
        EXPECT_FALSE(app.engine->test_tone_on.load());
    }
}

TEST_F(NoteAudition, EventsGoToTheSelectedTracksQueueOnChannelZero) {
    app.selected_track = 1;
    audition_note_on(app, 64, 90);
    audition_note_off(app, 64);
    // A key released that was never struck is still passed on.
    audition_note_off(app, 30);
    EXPECT_EQ(queued(1), (std::vector<MidiEvent>{midi_note_on(0, 64, 90), midi_note_off(0, 64, 0),
                                                 midi_note_off(0, 30, 0)}));
    EXPECT_TRUE(queued(0).empty());
}

TEST_F(NoteAudition, WithoutASelectedTrackOrItsHandlesOnlyTheToneChanges) {
    // Index 7 is past the two tracks, so it must act like no selection at all.
    for (const std::optional<std::size_t> selection : {std::optional<std::size_t>{}, std::optional<std::size_t>{7}}) {
        app.selected_track = selection;
        audition_note_on(app, 81, 100);
        EXPECT_TRUE(app.engine->test_tone_on.load());
        EXPECT_NEAR(app.engine->test_tone_freq.load(), 880.0f, 1e-3f);
        audition_note_off(app, 81);
        EXPECT_TRUE(queued(0).empty());
        EXPECT_TRUE(queued(1).empty());
    }
}

TEST_F(NoteAudition, AQueueNoBlockDrainsStopsGrowingAtItsRoom) {
    app.selected_track = 0;
    // Strikes ten keys more than there is room for.
    for (std::size_t i = 0; i < kLiveMidiRoom + 10; ++i) audition_note_on(app, 60, 100);
    EXPECT_EQ(queued(0).size(), kLiveMidiRoom);
}

}  // namespace
}  // namespace velmora
