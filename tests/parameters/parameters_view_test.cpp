// The Parameters view drawn by its host in headless frames: what its three
// columns show for the selection, what the instrument chooser's buttons do,
// and the parameter list's program combo, value repair, Randomize and
// slider drags, against a stand-in instrument that remembers the values set
// on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/plugin_path_kinds.h"
#include "app/project_commands/undo_commands.h"
#include "parameters/parameters_frames.h"
#include "support/test_plugins.h"
#include "support/stored_param_lists.h"

namespace velmora {
namespace {

using testing::label_drawn;

// An empty id stands for a parameter the instrument cannot be told about; an empty value for one
// that has yet to be fitted. The tests below rely on both being possible.
StoredParam param(const char* name, std::optional<std::uint32_t> id, std::optional<float> value) {
    return StoredParam{.name = name, .id = id, .value = value};
}

class ParametersView : public testing::ParametersFrames {
protected:
    // Keeps the order of the given texts, whatever order they were drawn in. Comparing the result
    // with an expected list therefore checks absence as well as presence: a listed text that is
    // drawn but not expected fails too, while a drawn text outside the list goes unnoticed.
    std::vector<std::string> shown(const std::vector<std::string>& texts) {
        std::vector<std::string> found;
        for (const std::string& text : texts) {
            if (label_drawn(text)) found.push_back(text);
        }
        return found;
    }

    // A stand-in instrument in the track's engine handles; the test reads the
    // values set on it.
    testing::TestInstrument& live_stand_in(std::size_t track) {
        // The reference is taken before the pointer is moved away. Moving a unique_ptr leaves the
        // object where it is, so the reference stays valid for as long as the handle keeps the
        // instrument alive.
        auto instrument = std::make_unique<testing::TestInstrument>();
        testing::TestInstrument& kept = *instrument;
        app.track_runtimes.at(track).instrument = SharedPluginInstance(std::move(instrument));
        return kept;
    }

    Track plugin_track(std::vector<StoredParam> params) {
        Track track = testing::track_of({testing::midi(1, 0, 4)});
        track.instrument_path = "synths/Some/Some.vst3";
        track.instrument_params = std::move(params);
        return track;
    }

    // Refers to the project's own list, not a copy, so each call after a frame or an undo sees the
    // current values.
    const std::vector<StoredParam>& stored(std::size_t track = 0) const {
        return app.project.tracks.at(track).instrument_params;
    }
};

// Holds texts that exclude each other, such as "Track: None" and "Track: Track 1", so that each
// case also proves the other state is not drawn. Expected lists must follow this order, because
// shown() keeps it.
const std::vector<std::string> kColumnTexts{"Parameters", "Track: None", "Track: Track 1", "FX slots: 2",
                                            "Plugin: No instrument", "Plugin: QuillSynth", "Automation",
                                            "No track selected", "No automation lanes", "Routing", "-Mappings",
                                            "No mappings", "-Macros", "No macros"};

TEST_F(ParametersView, ColumnsShowWhatTheSelectionHas) {
    Track sampler = testing::track_of({testing::midi(1, 0, 4), testing::audio(2, 4, 4, "", "Take")});
    sampler.instrument_path = std::string(kQuillSynthPath);
    sampler.effects.resize(2);
    use_tracks({sampler});
    const std::vector<std::string> none{"Parameters", "Track: None", "Plugin: No instrument", "Automation",
                                        "No track selected", "Routing", "-Mappings", "No mappings", "-Macros",
                                        "No macros"};
    const std::vector<std::string> sampler_track{"Parameters", "Track: Track 1", "FX slots: 2", "Plugin: QuillSynth",
                                                 "Automation", "No automation lanes", "Routing", "-Mappings",
                                                 "No mappings", "-Macros", "No macros"};
    // The track is an index but the clip is an id: the sampler track's clips have ids 1 and 2.
    // Track 5 is past the only track and id 99 matches no clip, so both stand for a stale
    // selection.
    struct Case {
        const char* name;
        std::optional<std::size_t> track;
        std::optional<std::uint64_t> clip;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {"no track", std::nullopt, std::nullopt, none},
        {"a track index with no track", 5, std::nullopt, none},
        {"the sampler track", 0, std::nullopt, sampler_track},
        {"its MIDI clip", 0, 1, sampler_track},
        {"a clip that went", 0, 99, sampler_track},
    };
    for (const Case& c : cases) {
        app.selected_track = c.track;
        app.selected_clip = c.clip;
        frame();
        EXPECT_EQ(shown(kColumnTexts), c.texts) << c.name;
    }
    // An audio clip shows its properties instead of the instrument; the
    // other two columns stay.
    app.selected_clip = 2;
    // The last case left track 0 selected, so only the clip differs from the frame before.
    frame();
    EXPECT_EQ(shown(kColumnTexts), (std::vector<std::string>{"Parameters", "Automation", "No automation lanes",
                                                             "Routing", "-Mappings", "No mappings", "-Macros",
                                                             "No macros"}));
}

TEST_F(ParametersView, TheAutomationColumnListsTheLanesAndRecordsSelectAndDelete) {
    Track track = plugin_track({});
    // The lanes differ in name only, so a deletion must go by position to remove the right one.
    for (const char* name : {"Cutoff", "Drive", "Mix"}) {
        track.automation_lanes.push_back(AutomationLane{name, 1, AutomationTarget::instrument(), {}});
    }
    use_tracks({track});
    app.selected_track = 0;
    // The pair is track index, then lane index. Starting on the last lane makes the press on lane
    // 1 below a visible change.
    app.selected_automation_lane = std::pair<std::size_t, std::size_t>(0, 2);
    frame();
    EXPECT_EQ(shown({"Cutoff", "Drive", "Mix"}), (std::vector<std::string>{"Cutoff", "Drive", "Mix"}));

    ImGuiWindow* column = testing::find_window("central", "automation_column");
    // The row index comes first in the id path because every row repeats the same "##lane" and
    // "##delete_lane" ids.
    press(testing::item_id(column, {1, std::string_view("##lane")}));
    EXPECT_EQ(app.selected_automation_lane, (std::pair<std::size_t, std::size_t>(0, 1)));
    // Deleting a lane before the selected one keeps the selection on its lane.
    press(testing::item_id(column, {0, std::string_view("##delete_lane")}));
    ASSERT_EQ(app.project.tracks[0].automation_lanes.size(), 2u);
    EXPECT_EQ(app.project.tracks[0].automation_lanes[0].name, "Drive");
    // With Cutoff, Drive and Mix, the selection was on Drive at index 1. Removing Cutoff moves
    // Drive to index 0, and the selected index has to follow it down.
    EXPECT_EQ(app.selected_automation_lane, (std::pair<std::size_t, std::size_t>(0, 0)));
    // Index 0 is now Drive, the selected lane itself, so this deletion leaves nothing to select
    // and only Mix remains.
    press(testing::item_id(column, {0, std::string_view("##delete_lane")}));
    EXPECT_EQ(app.selected_automation_lane, std::nullopt);
    // The track's runtime state has its own lane list behind a lock. It has to shrink along with
    // the project's, or playback state would keep lanes the project no longer has.
    EXPECT_EQ((*app.track_runtimes[0].state->automation_lanes.lock())->size(), 1u);
}

TEST_F(ParametersView, WithoutATrackTheChooserIgnoresItsClicks) {
    use_tracks({plugin_track({param("Level", 1, 0.5f)})});
    // Track 0 still exists and has an instrument, so a button that fell back to the first track
    // would show up in the checks below.
    app.selected_track.reset();
    frame();
    for (const char* button : {"##choose_instrument", "##open_instrument_ui", "##clear_instrument"}) {
        press_in_column(button);
    }
    EXPECT_FALSE(app.plugin_picker.show_plugin_picker);
    EXPECT_FALSE(app.plugin_editors.plugin_ui_open);
    EXPECT_TRUE(app.project.tracks[0].instrument_path);
    EXPECT_FALSE(app.dirty);
}

TEST_F(ParametersView, ChooseOpensThePickerForTheInstrumentAndOpenUiAsksForItsEditor) {
    use_tracks({plugin_track({}), plugin_track({})});
    // The second of two tracks is selected so that a target of 1 cannot be mistaken for a default
    // of 0.
    app.selected_track = 1;
    frame();
    press_in_column("##choose_instrument");
    ASSERT_TRUE(app.plugin_picker.show_plugin_picker);
    ASSERT_TRUE(app.plugin_picker.picker_target);
    EXPECT_EQ(app.plugin_picker.picker_target->kind, PickerTarget::Kind::Instrument);
    EXPECT_EQ(app.plugin_picker.picker_target->track, 1u);

    press_in_column("##open_instrument_ui");
    EXPECT_TRUE(app.plugin_editors.plugin_ui_open);
    EXPECT_EQ(app.plugin_editors.plugin_editor_target, PluginEditorTarget::instrument(1));
}

TEST_F(ParametersView, TheSamplerHasNoEditorAndClearRemovesItWithItsSettings) {
    Track sampler = plugin_track({param("Gain", {}, {})});
    sampler.instrument_path = std::string(kQuillSynthPath);
    sampler.quillsynth = QuillSynthState{};
    use_tracks({sampler});
    app.selected_track = 0;
    frame();
    press_in_column("##open_instrument_ui");
    EXPECT_FALSE(app.plugin_editors.plugin_ui_open);

    press_in_column("##clear_instrument");
    EXPECT_FALSE(app.project.tracks[0].instrument_path);
    EXPECT_FALSE(app.project.tracks[0].quillsynth);
    EXPECT_TRUE(stored().empty());
    // An edit of saved data: marked changed, and one undo brings it back.
    EXPECT_TRUE(app.dirty);
    // The path and the settings must come back from the same single step, since Clear removed them
    // together.
    undo(app);
    EXPECT_EQ(app.project.tracks[0].instrument_path, std::string(kQuillSynthPath));
    EXPECT_TRUE(app.project.tracks[0].quillsynth);
}

TEST_F(ParametersView, ASamplerWithoutSettingsShowsTheNoticeInsteadOfItsPanel) {
    Track sampler = plugin_track({param("Level", 1, 0.5f)});
    sampler.instrument_path = std::string(kQuillSynthPath);
    use_tracks({sampler});
    // Removed after the tracks are in place, so the settings are missing whatever the setup did
    // with them.
    app.project.tracks[0].quillsynth.reset();
    app.selected_track = 0;
    const auto notice_shown = [] {
        for (const testing::DrawnText& run : testing::drawn_texts()) {
            // Only the prefix is compared, so the wording after it can change without breaking the
            // test.
            if (run.text.starts_with("[QuillSynth] ")) return true;
        }
        return false;
    };
    frame();
    EXPECT_TRUE(notice_shown());
    // No parameter rows for the sampler.
    EXPECT_FALSE(label_drawn("Level"));

    app.project.tracks[0].quillsynth = QuillSynthState{};
    frame();
    EXPECT_FALSE(notice_shown());
}

TEST_F(ParametersView, ClearOnATrackWithoutAnInstrumentStillEmptiesItsLists) {
    Track bare = plugin_track({param("Level", 1, 0.5f), param("Tone", 2, 0.1f)});
    // Without a path but with two stored parameters, this fails if Clear returns early for a track
    // that has no instrument.
    bare.instrument_path.reset();
    use_tracks({bare});
    app.selected_track = 0;
    frame();
    press_in_column("##clear_instrument");
    EXPECT_TRUE(stored().empty());
}

TEST_F(ParametersView, ClearRetiresTheLiveInstrumentInsteadOfUnloadingIt) {
    use_tracks({plugin_track({param("Level", 1, 0.5f)})});
    app.selected_track = 0;
    live_stand_in(0);
    frame();
    press_in_column("##clear_instrument");
    EXPECT_FALSE(app.track_runtimes[0].instrument);
    // An empty runtime handle alone would also pass if the instance had been dropped on the spot;
    // the entry here shows that it was handed over.
    EXPECT_EQ(app.retired_plugins.size(), 1u);
}

TEST_F(ParametersView, TheProgramComboShowsAndStoresTheFirstPresetParameter) {
    use_tracks({plugin_track({param("Cutoff", 1, 0.2f), param("Preset", 2, 0.5f), param("preset B", 3, 0.9f)})});
    app.selected_track = 0;
    testing::TestInstrument& instrument = live_stand_in(0);
    frame();
    // 0.5 * 127 is 63.5, which rounds to program 64; labels count from 1, so it reads 065.
    EXPECT_TRUE(label_drawn("065 Soprano Sax"));

    choose_program(0, "001 Acoustic Grand Piano");
    EXPECT_EQ(stored()[1].value, 0.0f);
    EXPECT_EQ(instrument.params.at(2), 0.0);
    choose_program(127, "128 Gunshot");
    EXPECT_EQ(stored()[1].value, 1.0f);
    EXPECT_EQ(instrument.params.at(2), 1.0);
    // "preset B" would also qualify by name, but only the first match drives the combo, so its
    // value stays.
    EXPECT_EQ(stored()[2].value, 0.9f);
    // Each choice is saved and undoable on its own; the combo is no slider
    // edit for the read-out.
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.history.undo_stack.size(), 2u);
    EXPECT_FALSE(app.parameters.last_param_edit);
}

TEST_F(ParametersView, ValuesTakeTheLengthOfTheNamesBeforeAnyRowIsDrawn) {
    std::vector<StoredParam> longer{param("A", 1, 0.5f)};
    // Gives three values to a list with one name, leaving two values that no parameter name
    // covers.
    testing::set_param_values(longer, {0.5f, 0.6f, 0.7f});
    std::vector<StoredParam> shorter{param("A", 1, 0.5f), param("B", 2, {}), param("C", 3, {})};
    use_tracks({plugin_track(longer), plugin_track(shorter)});
    // The view shows the selected track's list, so each track gets a frame of its own.
    for (const std::size_t track : {0u, 1u}) {
        app.selected_track = track;
        frame();
    }
    EXPECT_EQ(testing::param_values(stored(0)), (std::vector<float>{0.5f}));
    EXPECT_EQ(testing::param_values(stored(1)), (std::vector<float>{0.5f, 0.0f, 0.0f}));
}

TEST_F(ParametersView, RandomizeSetsEveryValueAndSendsOnlyThoseWithIds) {
    std::vector<StoredParam> params{param("A", 1, 0.5f), param("B", 2, 0.5f), param("C", {}, 0.5f),
                                    param("D", {}, 0.5f)};
    use_tracks({plugin_track(params)});
    app.selected_track = 0;
    frame();
    // While playing, changes wait in the track's queue for the next block.
    app.live.playing = true;
    // No audio block runs in this test, so the queued changes are still there to be read
    // afterwards.
    press_in_list({std::string_view("##randomize_params")});
    app.live.playing = false;

    const std::vector<float> values = testing::param_values(stored());
    ASSERT_EQ(values.size(), 4u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every value starts at 0.5, so a row that Randomize skipped would be caught here, C and D
        // included although they have no id.
        EXPECT_NE(values[i], 0.5f) << i;
        EXPECT_GE(values[i], 0.0f);
        EXPECT_LE(values[i], 1.0f);
    }
    const std::vector<PendingParamChange> sent = app.track_runtimes[0].state->pending_param_changes.get();
    // C and D got new values above but have no id to address them by, so only A and B are queued,
    // in row order.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].param_id, 1u);
    EXPECT_EQ(sent[0].value, values[0]);
    EXPECT_EQ(sent[1].param_id, 2u);
    EXPECT_EQ(sent[1].value, values[1]);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_FALSE(app.parameters.last_param_edit);
}

TEST_F(ParametersView, ASliderDragIsOneUndoEntryAndReachesTheInstrumentAndTheRecording) {
    use_tracks({plugin_track({param("Level", 7, 0.5f)})});
    app.selected_track = 0;
    testing::TestInstrument& instrument = live_stand_in(0);
    app.live.recording = true;
    app.live.record_automation = true;
    app.cursor_beat = 2.0f;
    // The label and the list window can only be located once a frame has drawn them.
    frame();
    const std::optional<testing::DrawnText> label = testing::find_drawn_label("Level");
    ASSERT_TRUE(label);
    ImGuiWindow* list = param_list();
    ASSERT_NE(list, nullptr);
    const float y = label->centre().y;
    const float x = list->Pos.x + 130.0f;
    const auto pointer = [&](float at, bool down) {
        frame([&](ImGuiIO& io) {
            io.MousePos = ImVec2(at, y);
            io.MouseDown[0] = down;
        });
    };
    // The pointer hovers for one frame before the press, so that the slider under it is the item
    // that takes the button.
    pointer(x, false);
    pointer(x, true);
    for (int step = 1; step <= 4; ++step) pointer(x + 10.0f * static_cast<float>(step), true);
    // Released where the last step ended, 40 pixels right of the press, so letting go does not
    // move the value again.
    pointer(x + 40.0f, false);
    app.live.recording = false;

    const float dragged = *stored()[0].value;
    EXPECT_NE(dragged, 0.5f);
    // The value changed over several frames, yet the whole gesture from press to release counts as
    // one edit.
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(instrument.params.at(7), static_cast<double>(dragged));
    EXPECT_EQ(app.parameters.last_param_edit, (ParamEditValue{7, dragged}));
    ASSERT_EQ(app.project.tracks[0].automation_lanes.size(), 1u);
    const AutomationLane& lane = app.project.tracks[0].automation_lanes[0];
    EXPECT_EQ(lane.param_id, 7u);
    ASSERT_EQ(lane.points.size(), 1u);  // every point at the same cursor beat
    EXPECT_EQ(lane.points[0].beat, 2.0f);
    // Later points at beat 2 replace earlier ones, so the one that remains has the drag's final
    // value.
    EXPECT_EQ(lane.points[0].value, dragged);

    undo(app);
    // Back to the value from before the press, not to one of the steps in between.
    EXPECT_EQ(stored()[0].value, 0.5f);
}

}  // namespace
}  // namespace velmora
