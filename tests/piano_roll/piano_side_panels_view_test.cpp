// The Piano Roll view's host and its tools panel, drawn in headless frames:
// what the panel shows for the selected clip, its choices, its tool buttons
// and the clip's Name field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/project_commands/undo_commands.h"
#include "piano_roll/piano_frames.h"

namespace velmora {
namespace {

using testing::audio;
using testing::label_drawn;
using testing::midi;
using testing::note;
using testing::track_of;

// A frame is drawn with a clip chosen through app.selected_clip, and the text that frame drew is
// then read back and compared. Clip 5 holds MIDI and clip 7 audio, so changing the id alone
// switches what the panel has to show. Clicks and label searches work on the last drawn frame,
// which is why tests draw one before they look for a label or press it.
class PianoSidePanels : public testing::PianoFrames {
protected:
    PianoSidePanels() {
        use_tracks({track_of({midi(5, 0, 8, {note(1, 1)}, "Lead"), audio(7, 8, 4, "a.wav", "Take")})});
    }

    std::vector<std::string> shown(const std::vector<std::string>& texts) {
        std::vector<std::string> found;
        for (const std::string& text : texts) {
            if (label_drawn(text)) found.push_back(text);
        }
        return found;
    }
};

// shown() returns its finds in this order, so a case must list its texts in the same order. The
// whole lists are compared, so a text drawn but not expected fails too, provided it is named here.
const std::vector<std::string> kPanelTexts{"Piano Roll", "Audio Clip", "No clip selected", "Name", "Tools:", "Draw",
                                           "Select",     "Note:",      "Snap:",            "Lane:"};

TEST_F(PianoSidePanels, ThePanelShowsWhatTheSelectedClipHas) {
    struct Case {
        std::optional<std::uint64_t> selected;
        std::string clip_label;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {5, "Clip 5", {"Piano Roll", "Name", "Tools:", "Draw", "Select", "Note:", "Snap:", "Lane:"}},
        {7, "Clip 7", {"Audio Clip", "Name"}},
        // A clip that went: its id, but nothing to name.
        {42, "Clip 42", {"Piano Roll", "Tools:", "Draw", "Select", "Note:", "Snap:", "Lane:"}},
        {std::nullopt, "", {"Piano Roll", "No clip selected", "Tools:", "Draw", "Select", "Note:", "Snap:", "Lane:"}},
    };
    for (const Case& c : cases) {
        app.selected_clip = c.selected;
        frame();
        EXPECT_EQ(shown(kPanelTexts), c.texts) << c.clip_label;
        // The id differs from case to case, so it is checked apart from the shared list; the case
        // without a selection has none.
        if (!c.clip_label.empty()) EXPECT_TRUE(label_drawn(c.clip_label)) << c.clip_label;
    }
}

TEST_F(PianoSidePanels, CombosShowTheirChoiceOrAQuarterForAnyOtherValue) {
    app.selected_clip = 5;
    // No choice stands for 0.75, so its combo falls back to 1/4, while 0.125 gives 1/8; the two
    // captions differ, so each can be told from the other.
    app.piano_roll.piano_note_length = 0.75f;
    app.piano_roll.piano_grid = 0.125f;
    frame();
    EXPECT_TRUE(label_drawn("1/4"));
    EXPECT_TRUE(label_drawn("1/8"));
    EXPECT_TRUE(label_drawn("Velocity"));
    // Only shown: the length new notes take is still the odd one.
    EXPECT_EQ(app.piano_roll.piano_note_length, 0.75f);
}

TEST_F(PianoSidePanels, TheControllerRowShowsOnlyInTheMidiCcLane) {
    app.selected_clip = 5;
    for (const PianoLaneMode mode : {PianoLaneMode::Velocity, PianoLaneMode::Pan, PianoLaneMode::Cutoff,
                                     PianoLaneMode::Resonance, PianoLaneMode::MidiCc}) {
        app.piano_roll.piano_lane_mode = mode;
        frame();
        EXPECT_EQ(label_drawn("CC"), mode == PianoLaneMode::MidiCc) << int(mode);
    }
}

TEST_F(PianoSidePanels, ToolButtonsSwitchTheToolAndNoChoiceMarksTheProjectChanged) {
    app.selected_clip = 5;
    frame();
    // Select comes first, so the click on Draw starts from the other tool and has to change it.
    ASSERT_TRUE(click_label("Select"));
    EXPECT_EQ(app.piano_roll.piano_tool, PianoTool::Select);
    ASSERT_TRUE(click_label("Draw"));
    EXPECT_EQ(app.piano_roll.piano_tool, PianoTool::Draw);
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(PianoSidePanels, RenamingTheClipIsOneUndoEntryPerEditingGesture) {
    app.selected_clip = 5;
    frame();
    const std::optional<testing::DrawnText> field = testing::find_drawn_label("Lead");
    ASSERT_TRUE(field);
    const ImVec2 elsewhere(600.0f, 700.0f);
    // Each character gets a frame of its own, so a word is an edit spread over several frames that
    // must still end as one undo entry.
    const auto type = [&](const char* keys) {
        for (const char* key = keys; *key != '\0'; ++key) {
            frame([&](ImGuiIO& io) { io.AddInputCharacter(static_cast<unsigned>(*key)); });
        }
    };

    // Two pixels past the text's right edge puts the caret after its last letter, so "er" turns
    // "Lead" into "Leader".
    click(ImVec2(field->max.x + 2.0f, field->centre().y));
    type("er");
    EXPECT_EQ(clip_with(5)->name, "Leader");
    EXPECT_TRUE(app.dirty);
    // Clicking outside the field ends the gesture, so the entries are counted only after it.
    click(elsewhere);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);

    frame();
    const std::optional<testing::DrawnText> renamed = testing::find_drawn_label("Leader");
    ASSERT_TRUE(renamed);
    click(ImVec2(renamed->max.x + 2.0f, renamed->centre().y));
    type("s");
    click(elsewhere);
    EXPECT_EQ(clip_with(5)->name, "Leaders");
    EXPECT_EQ(app.history.undo_stack.size(), 2u);

    // Each undo takes back a whole gesture, not a letter: "Leaders", then "Leader", then "Lead".
    undo(app);
    EXPECT_EQ(clip_with(5)->name, "Leader");
    undo(app);
    EXPECT_EQ(clip_with(5)->name, "Lead");
}

TEST_F(PianoSidePanels, EitherViewRecordsItsHeightAndClearsTheRollsHoverFirst) {
    for (const bool parameters : {false, true}) {
        show_parameters = parameters;
        // Both values start out wrong, so the checks pass only if the frame itself writes them.
        app.piano_roll.piano_view_height = 0.0f;
        app.piano_roll.piano_roll_hovered = true;
        frame();
        EXPECT_GT(app.piano_roll.piano_view_height, 700.0f) << parameters;
        EXPECT_LE(app.piano_roll.piano_view_height, 800.0f) << parameters;
        // The pointer is nowhere, so nothing sets it again.
        EXPECT_FALSE(app.piano_roll.piano_roll_hovered) << parameters;
    }
}

}  // namespace
}  // namespace velmora
