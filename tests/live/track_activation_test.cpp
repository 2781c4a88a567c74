// Making the selected track the active one: its live input is silenced and
// its notes resynced when the active track changes, and its parameter list
// is rebuilt.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/note_flattening.h"
#include "app/model/track_labels.h"
#include "live/instrument_fixture.h"
#include "app/engine_sync/track_activation_commands.h"

namespace velmora {
namespace {

// Checks reset_selected_track_input and activate_selected_track on an app with two tracks. The
// fixture first plants traces that the commands should wipe: this note in the live input, a marker
// parameter list, and a running test tone. Each test picks the selected and active track, runs one
// command, and sees from the remaining traces which track was touched. Activation resets the input
// when the active track changes, and refreshes the parameter list on a change or when forced.
constexpr MidiEvent kStrayNote = midi_note_on(3, 60, 100);

// The note starts one beat after the clip does, so a clip at 8 carries a note at 9 and the two
// tracks' notes differ.
Clip clip_with_note(float start) {
    Clip clip;
    clip.id = 1;
    clip.start_beats = start;
    clip.length_beats = 4.0f;
    clip.is_midi = true;
    clip.midi_notes = {PianoRollNote{.start_beats = start + 1.0f, .length_beats = 1.0f, .midi_note = 64, .velocity = 90}};
    return clip;
}

// The exact list a reset leaves in the live input: channel 0, keys 0 to 127 in rising order,
// velocity 0. Tests compare it with ==, so order and length count too.
std::vector<MidiEvent> all_keys_off() {
    std::vector<MidiEvent> events;
    for (int key = 0; key <= 127; ++key) events.push_back(midi_note_off(0, static_cast<std::uint8_t>(key), 0));
    return events;
}

class TrackActivation : public testing::InstrumentFixture {
protected:
    // Two tracks without instrument; their stored names are a marker that
    // refresh_track replaces, and their live input holds a stray note.
    TrackActivation() { prepare(); }

    // Puts the whole starting state back, so a test can call it again between cases. The marker
    // has to be set before use_tracks receives the tracks, and the stray notes after it, because
    // they go into the runtimes of those tracks.
    void prepare() {
        Track first = instrument_track(std::nullopt);
        first.clips = {clip_with_note(0.0f)};
        Track second = instrument_track(std::nullopt);
        second.clips = {clip_with_note(8.0f)};
        for (Track* track : {&first, &second}) track->instrument_params = params_named({"marker"});
        use_tracks({first, second});
        for (TrackRuntime& runtime : app->track_runtimes) runtime.state->live_midi.set({kStrayNote});
        app->engine->test_tone_on = true;
    }

    // The index is unchecked, so ask only for tracks that still have a runtime.
    std::vector<MidiEvent> live_input(std::size_t t) { return app->track_runtimes[t].state->live_midi.get(); }
    std::vector<PianoRollNote> engine_notes(std::size_t t) { return *app->track_runtimes[t].state->notes.get(); }
    // A track without instrument gets the default CC lane names on refresh, so these names in
    // place of the marker show that the refresh ran.
    bool refreshed(std::size_t t) const {
        return app->project.tracks[t].instrument_params == params_named(default_cc_lane_names());
    }
};

TEST_F(TrackActivation, ResetSilencesTheSelectedTrackAndResyncsItsNotes) {
    app->selected_track = 1;

    reset_selected_track_input(*app);

    EXPECT_FALSE(app->engine->test_tone_on);
    // Equality also shows that the stray note was replaced and not merely followed by the
    // note-offs.
    EXPECT_EQ(live_input(1), all_keys_off());
    EXPECT_EQ(live_input(0), std::vector<MidiEvent>{kStrayNote});
    const std::vector<PianoRollNote> flattened = flatten_track_notes(app->project.tracks[1]);
    // Without this check two empty lists would pass as equal below.
    ASSERT_EQ(flattened.size(), 1u);
    EXPECT_EQ(app->project.tracks[1].midi_notes, flattened);
    EXPECT_EQ(engine_notes(1), flattened);
}

TEST_F(TrackActivation, ResetWithoutSelectionOnlyEndsTheTestTone) {
    app->selected_track.reset();

    reset_selected_track_input(*app);

    EXPECT_FALSE(app->engine->test_tone_on);
    EXPECT_EQ(live_input(0), std::vector<MidiEvent>{kStrayNote});
    EXPECT_EQ(live_input(1), std::vector<MidiEvent>{kStrayNote});
    EXPECT_TRUE(app->project.tracks[0].midi_notes.empty());
}

TEST_F(TrackActivation, ResetOfATrackWithoutEngineHandleStillRebuildsItsNotes) {
    // Leaves two tracks but one runtime, so the selected index lies past the end of track_runtimes
    // and must not be used on it.
    app->track_runtimes.pop_back();
    app->selected_track = 1;

    reset_selected_track_input(*app);

    EXPECT_EQ(app->project.tracks[1].midi_notes.size(), 1u);
    EXPECT_EQ(live_input(0), std::vector<MidiEvent>{kStrayNote});
}

TEST_F(TrackActivation, FollowsForceAndTheActiveTrack) {
    struct Case {
        const char* what;
        std::optional<std::size_t> selected;
        std::optional<std::size_t> active;
        bool force;
        bool expect_reset;
        bool expect_refresh;
    };
    // The reset depends only on whether the selected track differs from the active one; force adds
    // a refresh and never a reset. The fourth case separates the two: same track, forced, so the
    // list is rebuilt but sounding notes are left alone.
    const std::vector<Case> cases{
        {"another track becomes active", 1, 0, false, true, true},
        {"no track was active", 1, std::nullopt, false, true, true},
        {"the active track again, not forced", 1, 1, false, false, false},
        {"the active track again, forced", 1, 1, true, false, true},
        {"another track, forced", 1, 0, true, true, true},
    };
    for (const Case& c : cases) {
        // Every case needs fresh traces, since a reset or refresh in the case before has wiped
        // them.
        prepare();
        app->selected_track = c.selected;
        app->active_track = c.active;

        activate_selected_track(*app, c.force);

        EXPECT_EQ(live_input(1) == all_keys_off(), c.expect_reset) << c.what;
        EXPECT_EQ(!app->engine->test_tone_on, c.expect_reset) << c.what;
        EXPECT_EQ(refreshed(1), c.expect_refresh) << c.what;
        // Track 0 keeps its marker even where it was the active track until now.
        EXPECT_FALSE(refreshed(0)) << c.what;
        EXPECT_EQ(app->active_track, 1u) << c.what;
    }
}

TEST_F(TrackActivation, WithoutSelectionNothingHappens) {
    app->selected_track.reset();
    app->active_track = 0;

    // Force does not help without a selection: the active track stays 0 and is not refreshed
    // either.
    activate_selected_track(*app, true);

    EXPECT_EQ(app->active_track, 0u);
    EXPECT_TRUE(app->engine->test_tone_on);
    EXPECT_FALSE(refreshed(0));
    EXPECT_EQ(live_input(0), std::vector<MidiEvent>{kStrayNote});
}

}  // namespace
}  // namespace velmora
