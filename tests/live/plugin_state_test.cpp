// Moving instrument states and parameter values between the project's tracks
// and the live instances: capture_plugin_states and apply_track_plugin_params,
// with the real test synths (VST3 and CLAP) and, for what a real plug-in
// cannot show (a failed save), a small stand-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/plugins/plugin_states.h"
#include "live/instrument_fixture.h"
#include "support/null_plugin.h"
#include "support/stored_param_lists.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/live_plugins/track_plugin_params_commands.h"

namespace velmora {
namespace {

using Blob = std::vector<std::uint8_t>;
using testing::param_ids;
using testing::param_values;
using testing::set_param_values;

// Frames in each processed block. The output buffers hold kFrames * 2 = 512 floats, because every
// call passes two channels.
constexpr std::size_t kFrames = 256;
// These index both the stored parameter list and the ids read from it, so the VST3 and the CLAP
// synth have to list their parameters in this same order.
constexpr std::size_t kLevel = 0;  // positions in the synth's parameter list
constexpr std::size_t kGainDb = 1;
constexpr std::size_t kProgram = 2;

// An instrument that saves a fixed state and tells fixed parameter values
// (none: like a CLAP instance, which tells no values).
class StateStandIn final : public testing::NullPlugin {
public:
    StateStandIn(std::pair<StateBlob, StateBlob> state, std::map<std::uint32_t, double> values, int* saves)
        : state_(std::move(state)), values_(std::move(values)), saves_(saves) {}

    // The first blob is the component state, the second the controller state. Each call is
    // counted, so a test can tell an instance that was asked and gave nothing usable from one that
    // was never asked.
    std::pair<StateBlob, StateBlob> save_state() override {
        ++*saves_;
        return state_;
    }
    // An id missing from the map gives nullopt, not 0.0: "tells no value" and "tells zero" must
    // stay different, since only a told value may fill a stored one.
    std::optional<double> param_value(std::uint32_t id) const override {
        const auto found = values_.find(id);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::pair<StateBlob, StateBlob> state_;
    std::map<std::uint32_t, double> values_;
    int* saves_;
};

// Tracks reach capture_plugin_states in two ways here: make_live loads a real synth through the
// app, while stand_in gives an instance that a test puts into the track's runtime itself, with no
// plug-in file behind it.
class PluginStates : public testing::InstrumentFixture {
protected:
    // The track's instrument made live, its parameter list read from it.
    SharedPluginInstance make_live(std::size_t t) {
        std::optional<SharedPluginInstance> instance = load_track_plugin(*app, t, 2);
        EXPECT_TRUE(instance.has_value()) << "track " << t;
        // This has to follow the load, because the ids come from the live instance. The test synth
        // has three parameters in either format, and the tests index that list without further
        // checks.
        refresh_track(*app, t);
        EXPECT_EQ(count_ids(app->project.tracks[t].instrument_params), 3u);
        // The handle refers to the same plug-in as the track's runtime, so an edit made through it
        // is part of what capture_plugin_states saves.
        return *instance;
    }

    SharedPluginInstance stand_in(std::pair<StateBlob, StateBlob> state, std::map<std::uint32_t, double> values) {
        return SharedPluginInstance(std::make_unique<StateStandIn>(std::move(state), std::move(values), &saves_));
    }

    // One block with a note held from its first frame.
    static std::vector<float> play_note(const SharedPluginInstance& instrument) {
        std::vector<float> out(kFrames * 2, 0.0f);
        // Key 69 at velocity 100, at frame 0. A fixed note makes the blocks of two instances
        // comparable sample by sample.
        const MidiEvent note = midi_note_on_at(0, 69, 100, 0);
        EXPECT_EQ(process_shared_instrument(instrument, out, 2, std::span(&note, 1)), ProcessStatus::Ok);
        return out;
    }

    // A silent block, which hands queued parameter edits to the plug-in.
    static void run_block(const SharedPluginInstance& instrument) {
        std::vector<float> out(kFrames * 2, 0.0f);
        EXPECT_EQ(process_shared_instrument(instrument, out, 2, {}), ProcessStatus::Ok);
    }

    int saves_ = 0;
};

// ---- capture_plugin_states ----

TEST_F(PluginStates, ClapInstrumentStateBecomesTheComponentBlobAndTheControllerGoes) {
    Track track = instrument_track(install(VELMORA_TEST_SYNTH_CLAP));
    // Both blobs start out stale so that both effects show: the component must be replaced, and
    // the controller must be removed although the new save brings none.
    track.plugin_state_component = Blob{1, 2, 3};
    track.plugin_state_controller = Blob{9};  // left over from an earlier instrument
    use_tracks({track});
    const SharedPluginInstance synth = make_live(0);
    // Saved directly from the same instance before the capture. With no edit or block in between,
    // both saves must give equal bytes. An empty component would prove nothing, since a capture
    // then keeps what was stored.
    const StateBlob expected = save_shared_plugin_state(synth).first;
    ASSERT_FALSE(expected.empty());

    capture_plugin_states(*app);

    EXPECT_EQ(app->project.tracks[0].plugin_state_component, expected);
    EXPECT_FALSE(app->project.tracks[0].plugin_state_controller.has_value());
}

TEST_F(PluginStates, Vst3InstrumentStoresBothBlobsAsTheInstanceSavesThem) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_VST3))});
    const SharedPluginInstance synth = make_live(0);
    const auto [component, controller] = save_shared_plugin_state(synth);
    ASSERT_FALSE(component.empty());

    capture_plugin_states(*app);

    // An empty controller blob is stored as no blob at all, so the expected value depends on what
    // this synth saved.
    EXPECT_EQ(app->project.tracks[0].plugin_state_component, component);
    EXPECT_EQ(app->project.tracks[0].plugin_state_controller,
              controller.empty() ? std::nullopt : std::optional<StateBlob>(controller));
}

// A state saved from a live instance and loaded into a fresh one gives the
// same sound (and, where the format tells them, the same values); a third,
// untouched instance shows that the state made the difference.
TEST_F(PluginStates, CapturedStateRestoresTheSameSoundInAFreshInstance) {
    for (const char* plugin : {VELMORA_TEST_SYNTH_VST3, VELMORA_TEST_SYNTH_CLAP}) {
        SCOPED_TRACE(plugin);
        const std::string path = install_in(plugin, std::filesystem::path(plugin).extension() == ".clap" ? "C" : "V");
        use_tracks({instrument_track(path), instrument_track(path), instrument_track(path)});
        // All three instances exist before any edit, so restored and untouched start from the same
        // defaults and differ only by the state loaded below.
        const SharedPluginInstance source = make_live(0);
        const SharedPluginInstance restored = make_live(1);
        const SharedPluginInstance untouched = make_live(2);
        const std::vector<std::uint32_t> ids = param_ids(app->project.tracks[0].instrument_params);
        set_shared_plugin_param(source, ids[kLevel], 0.25);
        // The parameter runs from -24 to +12 dB, so 0.5 means -24 + 0.5 * 36 = -6 dB.
        set_shared_plugin_param(source, ids[kGainDb], 0.5);  // -6 dB
        // Edits are only queued until a block runs. Without this block the capture could save the
        // state from before the two edits.
        run_block(source);

        capture_plugin_states(*app);
        const Track& captured = app->project.tracks[0];
        ASSERT_TRUE(captured.plugin_state_component.has_value());
        ASSERT_TRUE(load_shared_plugin_state(restored, captured.plugin_state_component,
                                             captured.plugin_state_controller)
                        .ok());

        // For CLAP both sides are nullopt, so this loop shows nothing there; the sound compared
        // below has to prove the restore.
        for (std::uint32_t id : ids) {
            EXPECT_EQ(shared_plugin_param_value(restored, id), shared_plugin_param_value(source, id)) << id;
        }
        // The blocks must match exactly, although source has already run a silent block and
        // restored has not.
        const std::vector<float> expected = play_note(source);
        EXPECT_EQ(play_note(restored), expected);
        EXPECT_NE(play_note(untouched), expected);
    }
}

TEST_F(PluginStates, FailedSaveKeepsTheStoredBlobsAndValues) {
    Track track = instrument_track("synths/Gone/Gone.vst3");
    track.instrument_params = {{"A", 1, 0.1f}, {"B", 2, std::nullopt}, {"C", 3, std::nullopt}};
    track.plugin_state_component = Blob{1, 2, 3};
    track.plugin_state_controller = Blob{4, 5};
    use_tracks({track});
    // Nothing saved at all, and a controller state without the component.
    for (auto saved : {std::pair<StateBlob, StateBlob>{}, std::pair<StateBlob, StateBlob>{{}, {7}}}) {
        app->track_runtimes[0].instrument = stand_in(saved, {{1, 0.9}, {2, 0.8}, {3, 0.7}});

        capture_plugin_states(*app);

        // Comparing the whole track also catches a change to a field this test does not name.
        EXPECT_EQ(app->project.tracks[0], track);
    }
    // One save for each of the two passes: the track stayed as it was because the result was
    // refused, not because the instance was skipped.
    EXPECT_EQ(saves_, 2);
}

// A plug-in without a state of its own: its current values fill a track that
// has ids but no matching values; a CLAP instance tells none, so zeros stay.
TEST_F(PluginStates, EmptyStateFillsMissingValuesFromTheInstance) {
    struct Case {
        const char* what;
        std::map<std::uint32_t, double> instance_values;
        std::vector<float> stored_values;
        std::vector<float> expected;
    };
    // If values are missing, every value the instance tells wins, even over a stored one: with
    // only 0.9 stored, id 10 becomes 0.25. An id it does not tell keeps its entry, so with only id
    // 11 told the result is 0.9, 0.5 and 0 for the missing one. A complete list is left alone.
    const std::vector<Case> cases{
        {"values told, none stored", {{10, 0.25}, {11, 0.5}, {12, 0.75}}, {}, {0.25f, 0.5f, 0.75f}},
        {"values told, too few stored", {{10, 0.25}, {11, 0.5}, {12, 0.75}}, {0.9f}, {0.25f, 0.5f, 0.75f}},
        {"one value told", {{11, 0.5}}, {0.9f}, {0.9f, 0.5f, 0.0f}},
        {"no values told", {}, {}, {0.0f, 0.0f, 0.0f}},
        {"values already complete", {{10, 0.25}, {11, 0.5}, {12, 0.75}}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases) {
        Track track = instrument_track("synths/Gone/Gone.vst3");
        track.instrument_params = {
            {std::nullopt, 10, std::nullopt}, {std::nullopt, 11, std::nullopt}, {std::nullopt, 12, std::nullopt}};
        set_param_values(track.instrument_params, c.stored_values);
        use_tracks({track});
        // The empty pair stands for a plug-in that saved no state, the case in which values are
        // looked at instead.
        app->track_runtimes[0].instrument = stand_in({}, c.instance_values);

        capture_plugin_states(*app);

        EXPECT_EQ(param_values(app->project.tracks[0].instrument_params), c.expected) << c.what;
        EXPECT_FALSE(app->project.tracks[0].plugin_state_component.has_value()) << c.what;
        EXPECT_FALSE(app->project.tracks[0].plugin_state_controller.has_value()) << c.what;
    }
}

TEST_F(PluginStates, OnlyLiveInstrumentsAreCaptured) {
    Track without_instance = instrument_track("synths/Gone/Gone.vst3");
    without_instance.instrument_params = {{std::nullopt, 1, std::nullopt}, {std::nullopt, 2, std::nullopt}};
    without_instance.plugin_state_component = Blob{1};
    Track effect_only = instrument_track(std::nullopt);
    effect_only.instrument_params = {{std::nullopt, 1, std::nullopt}};
    use_tracks({without_instance, effect_only});
    // The effect would offer both a state and a value for id 1, which is also an id in the track's
    // instrument list. Taking an effect for the instrument would therefore change the track.
    app->track_runtimes[1].effects.push_back(stand_in({{5}, {6}}, {{1, 0.5}}));

    capture_plugin_states(*app);

    EXPECT_EQ(app->project.tracks[0], without_instance);
    EXPECT_EQ(app->project.tracks[1], effect_only);
    EXPECT_EQ(saves_, 0);
}

// Calls the storing function directly on a bare track, so the rule for the two blobs is checked
// without an app or an instance.
TEST_F(PluginStates, StoredStateOfTheSaverFunction) {
    struct Case {
        const char* what;
        std::pair<StateBlob, StateBlob> saved;
        std::optional<Blob> component;
        std::optional<Blob> controller;
    };
    // The component decides for both. If it is there, both blobs are replaced, and a missing
    // controller clears the old 9. If it is empty, 8 and 9 both stay, even when a controller was
    // saved. The stored pair thus never mixes two saves.
    const std::vector<Case> cases{
        {"both", {{1}, {2}}, Blob{1}, Blob{2}},
        {"component only", {{1}, {}}, Blob{1}, std::nullopt},
        {"nothing: kept", {{}, {}}, Blob{8}, Blob{9}},
        {"controller only: kept", {{}, {2}}, Blob{8}, Blob{9}},
    };
    for (const Case& c : cases) {
        Track track;
        track.plugin_state_component = Blob{8};
        track.plugin_state_controller = Blob{9};
        store_saved_plugin_state(track, c.saved);
        EXPECT_EQ(track.plugin_state_component, c.component) << c.what;
        EXPECT_EQ(track.plugin_state_controller, c.controller) << c.what;
    }
}

// ---- apply_track_plugin_params ----

class TrackProgram : public PluginStates {
protected:
    // The synth installed where its path names PulseSynth, or not.
    std::string synth(const char* plugin, bool pulsesynth) {
        // The same plug-in file serves for both cases; only the folder in its path tells
        // apply_track_plugin_params which synth it is.
        return install_in(plugin, pulsesynth ? "PulseSynth" : "Other");
    }

    Track live_track(const std::string& path, std::optional<std::uint8_t> program) {
        use_tracks({instrument_track(path)});
        instrument_ = make_live(0);
        // Set after the instance is live, so that loading cannot already have applied the program.
        // The returned track is a copy: edits to it count only once written back to the project.
        app->project.tracks[0].midi_program = program;
        return app->project.tracks[0];
    }

    std::optional<double> live_program() const {
        return shared_plugin_param_value(*instrument_, *app->project.tracks[0].instrument_params[kProgram].id);
    }

    // Set by live_track and replaced at each further call, so in a loop it is the instance of the
    // current pass.
    std::optional<SharedPluginInstance> instrument_;
};

TEST_F(TrackProgram, PulseSynthGetsTheProgramSetLiveAndEveryValueReadBack) {
    const std::string path = synth(VELMORA_TEST_SYNTH_VST3, true);
    // Both ends and a middle value of the MIDI range. A program is scaled by 1/127: 0 gives 0.0,
    // 64 about 0.504 and 127 exactly 1.0.
    for (std::uint8_t program : {std::uint8_t{0}, std::uint8_t{64}, std::uint8_t{127}}) {
        SCOPED_TRACE(int{program});
        live_track(path, program);
        const std::vector<std::uint32_t> ids = param_ids(app->project.tracks[0].instrument_params);
        set_param_values(app->project.tracks[0].instrument_params, {0.9f, 0.9f});  // stale, and shorter than the ids

        apply_track_plugin_params(*app, 0);

        // Every entry is what the instance tells at once, not what was stored.
        const std::vector<float> values = param_values(app->project.tracks[0].instrument_params);
        ASSERT_EQ(values.size(), 3u);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            // The instance tells doubles while the track stores floats, so the told value is
            // narrowed before the exact comparison.
            EXPECT_EQ(values[j], static_cast<float>(*shared_plugin_param_value(*instrument_, ids[j]))) << j;
        }
        // The program reaches the plug-in with its next block.
        run_block(*instrument_);
        ASSERT_TRUE(live_program().has_value());
        EXPECT_NEAR(*live_program(), program / 127.0, 1e-6);
    }
}

TEST_F(TrackProgram, ClapPulseSynthChangesOnlyTheProgramEntry) {
    live_track(synth(VELMORA_TEST_SYNTH_CLAP, true), 64);
    // A CLAP instance tells no values to read back, so 0.1 and 0.2 must survive, and only the
    // third entry changes, to the scaled program.
    set_param_values(app->project.tracks[0].instrument_params, {0.1f, 0.2f, 0.3f});

    apply_track_plugin_params(*app, 0);

    EXPECT_EQ(param_values(app->project.tracks[0].instrument_params),
              (std::vector<float>{0.1f, 0.2f, static_cast<float>(64.0 / 127.0)}));
}

TEST_F(TrackProgram, WithoutLiveInstanceOnlyTheStoredValueIsWritten) {
    Track track = instrument_track(synth(VELMORA_TEST_SYNTH_VST3, true));
    // Two names would match, and the earlier one wins: "Patch Select" gets 127 / 127 = 1.0, while
    // "Program" stays unset and reads as 0.
    track.instrument_params = {
        {"Level", 4, std::nullopt}, {"Patch Select", 5, std::nullopt}, {"Program", 6, std::nullopt}};
    track.midi_program = 127;
    use_tracks({track});

    apply_track_plugin_params(*app, 0);

    // The first name with "patch", "program" or "preset" is the program parameter.
    EXPECT_EQ(param_values(app->project.tracks[0].instrument_params), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    // Applying the program must not load the instrument as a side effect.
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
}

TEST_F(TrackProgram, LeavesTrackAndInstanceAloneWhenAConditionFails) {
    struct Case {
        const char* what;
        bool pulsesynth;
        std::optional<std::uint8_t> program;
        void (*change)(Track&);
    };
    // Each row breaks one condition and keeps the others, so a failure points at the check that
    // was lost.
    const std::vector<Case> cases{
        {"another synth", false, 64, [](Track&) {}},
        {"no MIDI program", true, std::nullopt, [](Track&) {}},
        {"stored component state", true, 64, [](Track& t) { t.plugin_state_component = Blob{1}; }},
        {"stored controller state", true, 64, [](Track& t) { t.plugin_state_controller = Blob{1}; }},
        {"no program parameter", true, 64,
         [](Track& t) {
             // The new names hold none of "patch", "program" and "preset", so the search by name
             // finds nothing.
             const std::vector<std::string> names{"Level", "Gain dB", "Tone"};
             for (std::size_t i = 0; i < names.size(); ++i) t.instrument_params.at(i).name = names[i];
         }},
        {"no id at the program's position", true, 64, [](Track& t) { t.instrument_params[kProgram].id.reset(); }},
    };
    const std::string pulse = synth(VELMORA_TEST_SYNTH_VST3, true);
    const std::string other = synth(VELMORA_TEST_SYNTH_VST3, false);
    for (const Case& c : cases) {
        Track track = live_track(c.pulsesynth ? pulse : other, c.program);
        set_param_values(track.instrument_params, {0.1f});
        c.change(track);
        // The edited copy goes back into the project before the call and then serves as the
        // expected result.
        app->project.tracks[0] = track;

        apply_track_plugin_params(*app, 0);

        EXPECT_EQ(app->project.tracks[0], track) << c.what;
        run_block(*instrument_);  // a program set would have arrived by now
        EXPECT_EQ(live_program(), 0.0) << c.what;
    }
}

TEST_F(TrackProgram, MissingTrackIsIgnored) {
    // With no tracks, index 0 is already out of range, and the call must return without touching
    // the project.
    use_tracks({});
    apply_track_plugin_params(*app, 0);
    EXPECT_TRUE(app->project.tracks.empty());
}

}  // namespace
}  // namespace velmora
