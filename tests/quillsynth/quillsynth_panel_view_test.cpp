// The built-in sampler's panel in headless frames, hosted as the Parameters
// view hosts it: drawn over a copy of the track's state, whose change is
// applied after drawing. What the controls do to the track, the undo
// history, the engine track and the decoded-audio cache.

#include "app/quillsynth/quillsynth_panel_view.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/plugin_path_kinds.h"
#include "app/project_commands/undo_commands.h"
#include "app/quillsynth/quillsynth_panel_commands.h"
#include "app/quillsynth/sample_folders.h"
#include "arranger/clip_commands_fixture.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"
#include "support/scripted_file_picker.h"
#include "support/sound_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::DrawnText;
using testing::find_drawn_label;
using testing::label_drawn;

// Four mono 16-bit samples at 48 kHz: tiny, but a real WAV file, because the tests also expect it
// to be decoded into the audio cache. Missing parent folders are created.
void write_sample(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, {8192, -8192, 0, 4096});
}

// The first run drawn with this text (the first row of a list).
std::optional<DrawnText> first_drawn(const std::string& text) {
    for (DrawnText& run : testing::drawn_texts()) {
        if (run.text == text) return run;
    }
    return std::nullopt;
}

// Counts exact matches in the last frame drawn. Tests need the number and not just the presence
// where a combo and a slider, or two rows, show the same text.
std::size_t times_drawn(const std::string& text) {
    std::size_t count = 0;
    for (const DrawnText& run : testing::drawn_texts()) count += run.text == text ? 1 : 0;
    return count;
}

// Drives the panel through real ImGui frames with a scripted mouse. Controls are found by the text
// of the last frame drawn, input goes in through frame(), and the tests then compare three places:
// the project's track, the undo history and the engine's copy of the sampler state. A test that
// changes the layout must draw another frame before it looks for the next label.
class QuillSynthPanel : public testing::ClipCommandsTest {
protected:
    testing::HeadlessImGui imgui{ImVec2(1200.0f, 1000.0f)};
    // Shared with the app, so a test can queue the answers beforehand and read afterwards which
    // questions were asked.
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    // Passed to the panel on each frame; nullopt stands for a project without a folder.
    std::optional<std::string> project_folder;
    // Overwritten by each frame, so it tells only about the last one drawn.
    bool reported_change = false;

    QuillSynthPanel() {
        Track track;
        track.instrument_path = std::string(kQuillSynthPath);
        track.quillsynth = default_quillsynth_state();
        use_tracks({track});
        app.file_picker = picker;
        // The first click looks for its label in a frame already drawn, so there has to be one
        // before the test body starts.
        frame();
    }

    const QuillSynthState& state() const { return *app.project.tracks.at(0).quillsynth; }
    // The state held by the engine's track, apart from the project's. It shows whether an edit got
    // through to playback.
    SamplerStateHandle engine_state() { return app.track_runtimes.at(0).state->sampler_state.get(); }
    std::size_t engine_voices() { return app.track_runtimes.at(0).state->sampler_voices.lock()->voices.size(); }

    // One frame as the Parameters view draws the panel for track 0.
    void frame(const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        // Input has to be set before NewFrame, which is where ImGui reads the mouse for the frame.
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("parameters", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        // The panel edits this copy. The track is changed only after the window is closed, so what
        // a frame shows is the state from before its own edit; tests that check the new text draw
        // once more.
        QuillSynthState copy = state();
        reported_change = draw_quillsynth_panel(app, copy, project_folder);
        ImGui::End();
        if (reported_change) apply_quillsynth_panel_edit(app, 0, copy);
        ImGui::Render();
    }

    // One frame per call. The position and the button stay as set in later frames until another
    // call changes them.
    void pointer(ImVec2 position, bool down, int button = 0) {
        frame([&](ImGuiIO& io) {
            io.MousePos = position;
            io.MouseDown[button] = down;
        });
    }

    // Three frames: the pointer arrives so that the control is hovered, the button goes down, then
    // up. An ImGui button acts on the release, so reported_change afterwards speaks of the release
    // frame.
    void click(ImVec2 position, int button = 0) {
        pointer(position, false, button);
        pointer(position, true, button);
        pointer(position, false, button);
    }

    // Returns whether the text was found, not whether the click had any effect. The position is
    // that of the last frame, so it is stale if the layout has changed since.
    bool click_label(const std::string& text) {
        const std::optional<DrawnText> found = find_drawn_label(text);
        if (!found) return false;
        click(found->centre());
        return true;
    }

    // Presses at `from`, moves to `to` in steps, releases there: one gesture.
    void drag(ImVec2 from, ImVec2 to, int steps = 8) {
        // Hovers first, without the button, so that the press lands on the control under the
        // pointer.
        pointer(from, false);
        pointer(from, true);
        // Intermediate positions give the control many changes within one gesture. The last step
        // has t = 1, which is exactly `to`.
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            pointer(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), true);
        }
        // Released where the last step ended, so letting go does not move the value again.
        pointer(to, false);
        frame();
    }

    // A point inside the slider whose label is `label`, `inset` points left
    // of its right end (the label is drawn right of the slider).
    ImVec2 on_slider(const std::string& label, float inset) {
        const std::optional<DrawnText> found = find_drawn_label(label);
        EXPECT_TRUE(found) << label;
        // With no label there is nothing to aim at. A point outside the window makes the following
        // click harmless, and the failure is already reported above.
        if (!found) return ImVec2(-100.0f, -100.0f);
        // The label starts one inner spacing right of the slider, so going back by that spacing
        // gives the slider's right end, and `inset` leads inside it.
        return ImVec2(found->min.x - ImGui::GetStyle().ItemInnerSpacing.x - inset, found->centre().y);
    }
};

TEST_F(QuillSynthPanel, ShowsEverySectionAndTheAmountOfTheCurrentModeOnly) {
    for (const char* text : {"Native sampler", "Folder", "None", "Choose", "Reload", "Clear", "Mode", "Random", "Amp",
                             "Gain", "Attack", "Decay", "Sustain", "Release", "Modulation", "Vibrato Rate",
                             "Vibrato Depth", "Tremolo Rate", "Tremolo Depth", "Reverb Mix", "Performance",
                             "Pitch Bend", "Portamento ms", "Legato", "Samples: 0"}) {
        EXPECT_TRUE(label_drawn(text)) << text;
    }
    struct Case {
        QuillSynthMode mode;
        std::size_t morphs;    // the combo's text and the slider's label
        std::size_t reorders;
    };
    // In Morph mode the text is drawn twice, by the closed combo and by the slider's label, and
    // Reorder works the same way. Random and Layer have no amount slider, so both counts are 0.
    for (const Case& c : {Case{QuillSynthMode::Random, 0, 0}, Case{QuillSynthMode::Morph, 2, 0},
                          Case{QuillSynthMode::Reorder, 0, 2}, Case{QuillSynthMode::Layer, 0, 0}}) {
        // Set directly in the project and not through the panel, so no undo entry or dirty mark
        // comes from the test itself.
        app.project.tracks[0].quillsynth->mode = c.mode;
        frame();
        EXPECT_EQ(times_drawn("Morph"), c.morphs) << int(c.mode);
        EXPECT_EQ(times_drawn("Reorder"), c.reorders) << int(c.mode);
    }
    // Viewing changed nothing.
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(QuillSynthPanel, LeavingMorphModeHidesTheSliderButKeepsItsValue) {
    app.project.tracks[0].quillsynth->mode = QuillSynthMode::Morph;
    app.project.tracks[0].quillsynth->morph = 0.7f;
    frame();
    // The closed combo's text comes before the slider's label.
    const std::optional<DrawnText> combo = first_drawn("Morph");
    ASSERT_TRUE(combo);
    // The first click only opens the combo's list; the click on "Random" below makes the choice.
    click(combo->centre());
    frame();  // the list shows from the frame after it opened
    ASSERT_TRUE(click_label("Random"));
    frame();

    EXPECT_EQ(state().mode, QuillSynthMode::Random);
    EXPECT_EQ(state().morph, 0.7f);
    EXPECT_EQ(times_drawn("Morph"), 0u);
    EXPECT_TRUE(app.dirty);
    // Only the pick is recorded: the mode and the morph value set at the start bypassed the
    // history.
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_EQ(engine_state()->mode, QuillSynthMode::Random);
}

TEST_F(QuillSynthPanel, PickingTheModeAlreadySetIsReportedButStoresNothing) {
    // The closed combo shows the current mode, so this click opens the list.
    ASSERT_TRUE(click_label("Random"));
    frame();
    // The list's entry, drawn after the closed combo's text.
    ASSERT_TRUE(click_label("Random"));
    // The panel reports a pick even if it is the same mode. apply_quillsynth_panel_edit is what
    // drops an edit that changes nothing, so neither the dirty mark nor the history may move.
    EXPECT_TRUE(reported_change);
    EXPECT_EQ(state().mode, QuillSynthMode::Random);
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(QuillSynthPanel, ASliderDragIsOneUndoEntryAndTheEngineTrackPlaysTheNewValue) {
    // Puts a voice straight into the engine, as if a note were sounding when the drag begins.
    app.track_runtimes[0].state->sampler_voices.lock()->voices.push_back(SamplerVoice{});
    // ImGui sets a slider to the pointer's position on the press, so the drag starts near the
    // right end and then runs 300 points to the left.
    const ImVec2 from = on_slider("Gain", 10.0f);
    drag(from, ImVec2(from.x - 300.0f, from.y));

    const float dragged = state().gain;
    EXPECT_LT(dragged, 1.9f);
    EXPECT_GE(dragged, 0.0f);
    // The value changes over several frames and each change is applied, yet the whole gesture
    // makes one entry.
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(engine_state()->gain, dragged);
    // Notes started with the old settings do not go on.
    EXPECT_EQ(engine_voices(), 0u);

    // The next drag is a gesture of its own.
    const ImVec2 sustain = on_slider("Sustain", 10.0f);
    drag(sustain, ImVec2(sustain.x - 100.0f, sustain.y));
    EXPECT_EQ(app.history.undo_stack.size(), 2u);
    // Undo goes back one gesture at a time. The first takes back the sustain and leaves the
    // dragged gain; the second restores 1.0, the gain from before the press and not a value passed
    // on the way.
    undo(app);
    EXPECT_EQ(state().sustain, default_quillsynth_state().sustain);
    EXPECT_EQ(state().gain, dragged);
    undo(app);
    EXPECT_EQ(state().gain, 1.0f);
}

TEST_F(QuillSynthPanel, LegatoTicksWithOneEntry) {
    // The label belongs to an ImGui checkbox's clickable area, so clicking the text ticks the box.
    ASSERT_TRUE(click_label("Legato"));
    EXPECT_TRUE(state().legato);
    EXPECT_TRUE(engine_state()->legato);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

TEST_F(QuillSynthPanel, AnAmpSlidersMenuRecordsItsRequestBySliderIndex) {
    // Button 1 is the right one and opens the slider's menu; its entries can be found only after
    // the next frame has drawn them.
    click(on_slider("Decay", 10.0f), 1);
    frame();
    ASSERT_TRUE(click_label("Midi Learn"));
    frame();
    ASSERT_TRUE(app.quillsynth_panel.amp_request);
    EXPECT_EQ(app.quillsynth_panel.amp_request->action, QuillSynthAmpAction::MidiLearn);
    // The index counts from 0 within the Amp section: Gain, Attack, Decay. The panel only leaves
    // the request in app.quillsynth_panel, and the project itself is untouched.
    EXPECT_EQ(app.quillsynth_panel.amp_request->slider, 2u);
    EXPECT_EQ(app.quillsynth_panel.amp_request->label, "Decay");
    EXPECT_FALSE(label_drawn("Create Automation"));  // the menu closed
    EXPECT_FALSE(app.dirty);
}

// Adds a folder with two samples outside the project. `copy` is where the project's own copy is
// expected; nothing is created there in advance, so its existence shows that a copy was made.
class QuillSynthPanelFolders : public QuillSynthPanel {
protected:
    fs::path kit = temp / "Kits" / "Kicks";
    fs::path song = temp / "Song";
    fs::path copy = song / "assets" / "samples" / "quillsynth" / "Kicks";

    QuillSynthPanelFolders() {
        // Written in reverse order, so that the sorted lists the tests expect do not simply follow
        // the order of creation.
        write_sample(kit / "b.wav");
        write_sample(kit / "a.wav");
    }

    std::vector<std::string> sample_paths() const {
        std::vector<std::string> paths;
        for (const QuillSynthSample& sample : state().samples) paths.push_back(sample.path);
        return paths;
    }
};

TEST_F(QuillSynthPanelFolders, WithoutAFolderReloadAndClearDoNothing) {
    ASSERT_TRUE(click_label("Reload"));
    ASSERT_TRUE(click_label("Clear"));
    // Covers the frame that released Clear only. The missing picker question and the clean dirty
    // mark cover both buttons.
    EXPECT_FALSE(reported_change);
    EXPECT_TRUE(picker->questions().empty());
    EXPECT_FALSE(app.dirty);
}

TEST_F(QuillSynthPanelFolders, ChoosingWithAProjectCopiesTheFolderAndPlaysTheCopy) {
    project_folder = song.string();
    // The answer must be queued before the click, because the panel asks and uses it while the
    // click's frames are drawn.
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));

    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].kind, testing::ScriptedFilePicker::Kind::Folder);
    EXPECT_EQ(state().folder, copy.string());
    // The paths point into the copy and not the chosen folder, so the project does not depend on
    // the original staying where it is.
    EXPECT_EQ(sample_paths(), (std::vector<std::string>{(copy / "a.wav").string(), (copy / "b.wav").string()}));
    EXPECT_TRUE(fs::exists(copy / "a.wav"));
    // The audio is already decoded when the click returns, stored under the path that the sample
    // carries.
    EXPECT_TRUE(app.engine->audio_cache.lock()->get((copy / "a.wav").string()));
    EXPECT_EQ(engine_state()->samples, state().samples);
    EXPECT_TRUE(app.dirty);
    // Copying, scanning and decoding together make a single undo step.
    EXPECT_EQ(app.history.undo_stack.size(), 1u);

    frame();
    EXPECT_TRUE(label_drawn(copy.string()));
    EXPECT_TRUE(label_drawn("Samples: 2"));
    EXPECT_TRUE(label_drawn("a.wav"));
}

TEST_F(QuillSynthPanelFolders, ChoosingWithoutAProjectUsesTheFolderWhereItIs) {
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));
    EXPECT_EQ(state().folder, kit.string());
    EXPECT_EQ(sample_paths(), (std::vector<std::string>{(kit / "a.wav").string(), (kit / "b.wav").string()}));
    // Without a project folder nothing may be written into one.
    EXPECT_FALSE(fs::exists(song));
}

TEST_F(QuillSynthPanelFolders, CancellingThePickerChangesNothing) {
    project_folder = song.string();
    // A queued nullopt plays the user cancelling the dialog.
    picker->queue(std::nullopt);
    ASSERT_TRUE(click_label("Choose"));
    EXPECT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(state(), default_quillsynth_state());
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(QuillSynthPanelFolders, AFolderTooLargeToCopyIsUsedWhereItIsWithAStatus) {
    std::ofstream(kit / "archive.bin").put('x');
    // Extends the file to one byte over the limit. The file has to exist first, since resize_file
    // does not create it.
    fs::resize_file(kit / "archive.bin", kMaxImportedBytes + 1);  // sparse
    project_folder = song.string();
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));

    EXPECT_EQ(app.status_text, "Sample folder not copied into the project: the folder is larger than 1024 MiB");
    // The copy is refused but the choice still counts: the folder is used in place, and the two
    // WAV files are found while archive.bin is not listed as a sample.
    EXPECT_EQ(state().folder, kit.string());
    EXPECT_EQ(state().samples.size(), 2u);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(QuillSynthPanelFolders, ATooDeepFolderIsNeitherCopiedNorWalkedWholeAndBothAreSaid) {
    fs::path deep = kit;
    // Counting from 0 up to and including the limit makes 17 nested folders, one more than the 16
    // allowed.
    for (std::size_t i = 0; i <= kMaxSampleFolderDepth; ++i) deep /= "d";
    write_sample(deep / "lost.wav");
    project_folder = song.string();
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));

    // Copying and scanning each have their own depth check, and both messages are kept, joined by
    // a semicolon. The scan still returns the two samples near the top and leaves out lost.wav.
    EXPECT_EQ(app.status_text,
              "Sample folder not copied into the project: the folder is nested deeper than 16 levels; "
              "Sample folders nested deeper than 16 levels were skipped");
    EXPECT_EQ(state().folder, kit.string());
    EXPECT_EQ(state().samples.size(), 2u);
}

TEST_F(QuillSynthPanelFolders, ReloadRescansAndClearKeepsTheDecodedAudio) {
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));
    frame();  // the row now shows the folder, and the buttons moved
    // Added after the folder was chosen, so only a fresh scan of the disk can bring the count to
    // three.
    write_sample(kit / "c.wav");
    ASSERT_TRUE(click_label("Reload"));
    EXPECT_EQ(state().samples.size(), 3u);
    EXPECT_TRUE(app.engine->audio_cache.lock()->get((kit / "c.wav").string()));

    ASSERT_TRUE(click_label("Clear"));
    EXPECT_FALSE(state().folder);
    EXPECT_TRUE(state().samples.empty());
    EXPECT_TRUE(engine_state()->samples.empty());
    // The cache entry remains although no sample of the track refers to the file any more.
    EXPECT_TRUE(app.engine->audio_cache.lock()->get((kit / "c.wav").string()));
    // One entry each for Choose, Reload and Clear.
    EXPECT_EQ(app.history.undo_stack.size(), 3u);
    frame();
    EXPECT_TRUE(label_drawn("None"));
    EXPECT_TRUE(label_drawn("Samples: 0"));
}

TEST_F(QuillSynthPanelFolders, AFolderWithoutAudioGivesAnEmptyList) {
    fs::create_directories(temp / "Empty");
    testing::write_text(temp / "Empty" / "readme.txt", "x");
    picker->queue((temp / "Empty").string());
    ASSERT_TRUE(click_label("Choose"));
    // The folder is stored even though it holds nothing playable; readme.txt is ignored by the
    // scan.
    EXPECT_EQ(state().folder, (temp / "Empty").string());
    frame();
    EXPECT_TRUE(label_drawn("Samples: 0"));
}

TEST_F(QuillSynthPanelFolders, ANameThatLooksLikeAFormatIsDrawnAsText) {
    // Used as a printf-style format, this name would make the drawing code read arguments that
    // were not passed, so it has to be drawn as plain text. The second copy, in a subfolder, shows
    // the same row text, hence the count of two.
    write_sample(temp / "Odd" / "%s%n %d.wav");
    write_sample(temp / "Odd" / "sub" / "%s%n %d.wav");
    picker->queue((temp / "Odd").string());
    ASSERT_TRUE(click_label("Choose"));
    frame();
    EXPECT_EQ(times_drawn("%s%n %d.wav"), 2u);
}

TEST_F(QuillSynthPanelFolders, SampleRowDragsLimitTheRootNoteButNotGainOrPan) {
    picker->queue(kit.string());
    ASSERT_TRUE(click_label("Choose"));
    frame();

    // Both rows show the same text, so the first match is taken to reach sample 0.
    const std::optional<DrawnText> root = first_drawn("Root 60");
    ASSERT_TRUE(root);
    // The long drag pushes the note from 60 well past the top of the MIDI range, and it stops at
    // 127.
    drag(root->centre(), ImVec2(root->centre().x + 400.0f, root->centre().y), 20);
    EXPECT_EQ(state().samples[0].root_note, 127);

    const std::optional<DrawnText> gain = first_drawn("Gain 1.00");
    ASSERT_TRUE(gain);
    drag(gain->centre(), ImVec2(gain->centre().x - 300.0f, gain->centre().y), 20);
    // Gain has no lower limit here: 300 points to the left take it from 1.00 to below zero.
    EXPECT_LT(state().samples[0].gain, 0.0f);
    // The other row keeps its value, so the drag reached only the sample it started on.
    EXPECT_EQ(state().samples[1].gain, 1.0f);
    EXPECT_EQ(engine_state()->samples[0].gain, state().samples[0].gain);
    // Choose, then one entry per drag.
    EXPECT_EQ(app.history.undo_stack.size(), 3u);
}

}  // namespace
}  // namespace velmora
