// The audio clip properties block in headless frames: its rows edit the
// clip as the user reads them, disabled controls stay put, and drawing alone
// stores nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parameters/clip_properties_frames.h"
#include "support/sound_writer.h"

namespace velmora {
namespace {

using testing::audio;
using testing::find_drawn_label;
using testing::label_drawn;

// A test puts a clip on screen with show(), acts on labels found in the drawn frame, and reads the
// clip back with shown(). A control is often found by the value it displays, such as "1.00", so a
// changed value or number format also changes how the test must look for it.
class ClipPropertiesView : public testing::ClipPropertiesFrames {
protected:
    // Starts from the same fresh clip on each call, so a case names just the fields it cares about
    // and inherits nothing from the case before.
    Clip with(auto&& change) {
        Clip clip = audio(7, 0, 8, "take.wav", "Take");
        change(clip);
        return clip;
    }

    // A one-second mono WAV at 48 kHz whose samples peak at `peak`.
    std::filesystem::path sound(float peak) {
        const std::filesystem::path path = temp / "take.wav";
        std::vector<float> samples(48000, 0.0f);
        // A single sample sets the peak and the rest are zero, so a peak of 0 gives a silent file.
        samples[100] = peak;
        // Float samples keep the peak as given; an integer format would round it and shift the
        // gain that Normalize works out.
        testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, samples);
        return path;
    }
};

TEST_F(ClipPropertiesView, DrawsItsRowsInOrder) {
    // Keys count semitones from C as 0, so 9 is A, and with the minor flag the label reads "Am".
    show({with([](Clip& c) {
        c.audio_key = 9;
        c.audio_key_minor = true;
        c.audio_stretch_mode = AudioStretchMode::StretchVocal;
    })});
    const std::vector<std::string> rows = {"Clip Properties", "Gain",  "Normalize", "Stretch", "Rubber Band: Not linked",
                                           "Preserve Formant", "Pitch", "Formant",  "Analysis", "Key",
                                           "BPM",              "Fine Pitch", "Time Mul", "Offset"};
    float previous_y = -1.0f;
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        const std::optional<testing::DrawnText> drawn = find_drawn_label(row);
        ASSERT_TRUE(drawn);
        // Equal heights pass, so labels that share a line are accepted; the check is for top to
        // bottom and not for left to right.
        EXPECT_GE(drawn->min.y, previous_y);
        previous_y = drawn->min.y;
    }
    EXPECT_TRUE(label_drawn("Vocal (Formant)"));
    EXPECT_TRUE(label_drawn("Am"));  // the key in the chosen format
    EXPECT_TRUE(label_drawn("Analyze"));
    EXPECT_TRUE(label_drawn("cents"));
}

TEST_F(ClipPropertiesView, WithoutAClipAtThePlaceDrawsAndReturnsNothing) {
    show({with([](Clip&) {})});
    // The project has one clip, at place 0, so 3 lies past the end of the list. The change to the
    // inputs shows in the next frame, which is why one is drawn before the checks.
    inputs.clip = 3;
    frame();
    EXPECT_FALSE(label_drawn("Clip Properties"));
    EXPECT_FALSE(last.edited);
    EXPECT_FALSE(last.analysis);
}

// The tempo field shows the project's tempo (clamped to 1 at least) for a
// clip without its own, and a fine pitch outside its limits as stored; none
// of it is written back by drawing, whatever the tempo.
TEST_F(ClipPropertiesView, DrawingStoresNothing) {
    // One tempo within the field's limits of 60 to 200, one above, one below, and zero. A field
    // that wrote its clamped value back while drawing would fail on the last three.
    for (const float tempo : {120.0f, 250.0f, 30.0f, 0.0f}) {
        SCOPED_TRACE(tempo);
        const Clip stored = with([](Clip& c) { c.audio_fine_pitch_cents = 150.0f; });
        show({stored});
        inputs.tempo_bpm = tempo;
        // With a readable file the block could also work out the length in beats, so the
        // comparison below shows that drawing does not store that either.
        inputs.file = sound(0.5f);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_FALSE(last.edited);
        EXPECT_EQ(shown(), stored);
        EXPECT_FALSE(app.dirty);
        EXPECT_TRUE(app.history.undo_stack.empty());
    }
    // The last pass of the loop is still on screen here, the one with a tempo of 0.
    EXPECT_TRUE(label_drawn("1.0"));  // a tempo of 0 shows as 1
    EXPECT_TRUE(label_drawn("150.0"));
}

// The drag starts from the project's tempo, and the result is then clamped: 120 + 1 gives 121, 250
// - 1 = 249 becomes 200, and 30 + 1 = 31 becomes 60.
TEST_F(ClipPropertiesView, TheFirstTempoChangeStoresAValueWithinItsLimitsAndTheFilesLength) {
    struct Case {
        float tempo;
        float drag;  // pixels
        float stored;
    };
    // 0.1 BPM a pixel; a move inward from beyond the limits lands on them.
    for (const Case c : {Case{120.0f, 10.0f, 121.0f}, Case{250.0f, -10.0f, 200.0f}, Case{30.0f, 10.0f, 60.0f}}) {
        SCOPED_TRACE(c.tempo);
        show({with([](Clip&) {})});
        inputs.tempo_bpm = c.tempo;
        inputs.file = sound(0.5f);
        frame();
        // The field is found by its text, so the tempo is formatted as the field draws it, with
        // one decimal.
        char shown_tempo[16];
        std::snprintf(shown_tempo, sizeof shown_tempo, "%.1f", c.tempo);
        drag(at_label(shown_tempo), ImVec2(c.drag, 0.0f), 1);
        ASSERT_TRUE(shown().audio_bpm);
        EXPECT_NEAR(*shown().audio_bpm, c.stored, 0.051f);
        // The one-second file is tempo / 60 beats long.
        ASSERT_TRUE(shown().audio_source_beats);
        // The length comes from the tempo just stored and not from the project's: a project at 250
        // stores 200, which makes 200 / 60 = 3.33 beats.
        EXPECT_NEAR(*shown().audio_source_beats, *shown().audio_bpm / 60.0f, 1e-3f);
    }
}

TEST_F(ClipPropertiesView, ClearIsEnabledOnlyWithATempoAndRemovesIt) {
    show({with([](Clip&) {})});
    click(at_label("Clear"));
    EXPECT_FALSE(app.dirty);

    // Both fields are set so that the checks can tell them apart: Clear takes away the tempo and
    // leaves the length in beats.
    show({with([](Clip& c) {
        c.audio_bpm = 90.0f;
        c.audio_source_beats = 12.0f;
    })});
    click(at_label("Clear"));
    EXPECT_FALSE(shown().audio_bpm);
    EXPECT_EQ(shown().audio_source_beats, 12.0f);
    EXPECT_TRUE(label_drawn("120.0"));  // back to the project's tempo
}

TEST_F(ClipPropertiesView, KeyButtonsShiftTheKeyAndMinorTogglesIt) {
    show({with([](Clip&) {})});
    EXPECT_TRUE(label_drawn("Unknown"));
    // A clip without a key counts from 0, and the step wraps round: 0 - 1 gives 11, which is B.
    // The two steps up below go from 11 to 0 and then to 1, which is C#.
    click(at_label("-"));
    EXPECT_EQ(shown().audio_key, 11);
    EXPECT_FALSE(shown().audio_key_source);  // a clip without a key had none
    EXPECT_TRUE(label_drawn("B"));
    click(at_label("+"));
    click(at_label("+"));
    EXPECT_EQ(shown().audio_key, 1);
    click(at_label("Minor"));
    EXPECT_TRUE(shown().audio_key_minor);
    EXPECT_TRUE(label_drawn("C#m"));
}

TEST_F(ClipPropertiesView, PreserveFormantFollowsTheModeAndSetsStretchOrFormant) {
    struct Case {
        AudioStretchMode before;
        AudioStretchMode after_click;
        bool formant_slider_moves;
    };
    // The box counts as ticked for StretchFormant and StretchVocal. Unticking either gives plain
    // Stretch, so a click on the vocal mode cannot be taken back by a second click; ticking from
    // Stretch or StretchNeutral gives StretchFormant.
    const std::vector<Case> cases = {
        {AudioStretchMode::Stretch, AudioStretchMode::StretchFormant, true},
        {AudioStretchMode::StretchFormant, AudioStretchMode::Stretch, true},
        {AudioStretchMode::StretchNeutral, AudioStretchMode::StretchFormant, true},
        {AudioStretchMode::StretchVocal, AudioStretchMode::Stretch, true},
        // Resampling: the box and the slider are disabled, the box clear.
        {AudioStretchMode::Speed, AudioStretchMode::Speed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        show({with([&](Clip& clip) { clip.audio_stretch_mode = c.before; })});
        click(right_of("Preserve Formant", 16.0f));
        EXPECT_EQ(shown().audio_stretch_mode, c.after_click);

        // Puts the starting mode back, because the click above may have changed it and the slider
        // is to be tested in the mode of the case.
        show({with([&](Clip& clip) { clip.audio_stretch_mode = c.before; })});
        click(right_of("Formant", 400.0f));
        // A click on an enabled slider jumps to the place clicked, which lies away from the
        // neutral 1.0. A value still at 1.0 therefore means that the slider was disabled.
        EXPECT_EQ(shown().audio_formant_scale != 1.0f, c.formant_slider_moves);
        EXPECT_GE(shown().audio_formant_scale, 0.5f);
        EXPECT_LE(shown().audio_formant_scale, 2.0f);
    }
}

TEST_F(ClipPropertiesView, StretchComboStoresTheChosenMode) {
    show({with([](Clip& c) { c.audio_stretch_mode = AudioStretchMode::StretchVocal; })});
    click(at_label("Vocal (Formant)"));
    for (const char* entry : {"Stretch", "Stretch (Formant)", "Stretch (Neutral)", "Vocal (Formant)"}) {
        EXPECT_TRUE(label_drawn(entry)) << entry;
    }
    click(at_label("Speed (Resample)"));
    EXPECT_EQ(shown().audio_stretch_mode, AudioStretchMode::Speed);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);

    // Choosing the mode the clip has changes nothing.
    click(at_label("Speed (Resample)"));
    // The same label serves twice, because the closed box now shows the mode that the open list
    // also offers.
    click(at_label("Speed (Resample)"));
    EXPECT_EQ(shown().audio_stretch_mode, AudioStretchMode::Speed);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

TEST_F(ClipPropertiesView, SlidersStayWithinTheirRanges) {
    struct Case {
        const char* row;
        // A pointer to member lets one loop read a different field of the clip for each row.
        float Clip::*field;
        float min;
        float max;
    };
    for (const Case& c : {Case{"Gain", &Clip::audio_gain, 0.0f, 2.0f},
                          Case{"Pitch", &Clip::audio_pitch_semitones, -24.0f, 24.0f}}) {
        SCOPED_TRACE(c.row);
        show({with([](Clip&) {})});
        // Dragged far past both ends.
        drag(right_of(c.row, 200.0f), ImVec2(-400.0f, 0.0f), 2);
        // The distance counts for each step, so two steps of -400 move 800 pixels to the left. The
        // result must be the exact end of the range.
        EXPECT_EQ(shown().*c.field, c.min);
        drag(right_of(c.row, 200.0f), ImVec2(800.0f, 0.0f), 2);
        EXPECT_EQ(shown().*c.field, c.max);
    }
}

// Typed values are clamped to 0.01 .. 8: 0 becomes 0.01 and 20 becomes 8, while 0.1 and 6 are kept
// as typed.
TEST_F(ClipPropertiesView, TypedTimeFactorsAreHeldToTheWiderRange) {
    struct Case {
        const char* typed;
        float stored;
    };
    // Values beyond the slider's 0.25 .. 4 are reachable by typing.
    for (const Case c : {Case{"0", 0.01f}, Case{"20", 8.0f}, Case{"0.1", 0.1f}, Case{"6", 6.0f}}) {
        SCOPED_TRACE(c.typed);
        show({with([](Clip&) {})});
        ctrl_click(at_label("1.00"));
        type(c.typed);
        // Checked before the field lets go, so the value has to arrive while the text is still
        // being edited.
        EXPECT_FLOAT_EQ(shown().audio_time_mul, c.stored);
        click(ImVec2(1100.0f, 750.0f));  // elsewhere: the field lets go
    }
}

TEST_F(ClipPropertiesView, ANumberTooLargeForTheClipIsNotStored) {
    show({with([](Clip&) {})});
    ctrl_click(at_label("0.00"));
    // 1e99 is far beyond the largest float, about 3.4e38, and would turn into infinity if it were
    // simply converted.
    type("1e99");
    EXPECT_TRUE(std::isfinite(shown().audio_offset_beats));
}

TEST_F(ClipPropertiesView, ButtonsNameTheirActionWhenHovered) {
    struct Case {
        const char* what;
        // A function and not a point, so the position is looked up in the frame on screen when the
        // case runs.
        std::function<ImVec2()> where;
        const char* hover;
    };
    show({with([](Clip&) {})});
    const std::vector<Case> cases = {
        {"normalize", [&] { return at_label("Normalize"); }, "Normalize clip gain to -1 dB peak"},
        {"fit", [&] { return at_icon("refresh-cw.svg"); }, "Fit to project tempo"},
        {"reset", [&] { return at_icon("rotate-ccw.svg"); }, "Reset Audio Props"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImVec2 at = c.where();
        // The pointer rests on the button for two frames without a press, since a hover text may
        // need a frame after the one in which the pointer arrives.
        pointer(at, false);
        pointer(at, false);
        EXPECT_TRUE(label_drawn(c.hover));
    }
}

TEST_F(ClipPropertiesView, TheTimeSliderAndTheOffsetFieldEditTheirFields) {
    show({with([](Clip&) {})});
    drag(right_of("Time Mul", 30.0f), ImVec2(-300.0f, 0.0f), 2);
    EXPECT_FLOAT_EQ(shown().audio_time_mul, 0.25f);

    // 0.1 beat a pixel, without limits.
    drag(at_label("0.00"), ImVec2(-25.0f, 0.0f), 2);
    // Two steps of -25 pixels make -50, which at 0.1 beat a pixel is -5.
    EXPECT_NEAR(shown().audio_offset_beats, -5.0f, 0.051f);
}

// The factor is the file's length over the clip's: 16 / 8 = 2. If either length is zero, or the
// file's is unknown, the click leaves the factor at 1.
TEST_F(ClipPropertiesView, FitToProjectTempoNeedsTheFilesLengthAndTheClipsLength) {
    struct Case {
        std::optional<float> source_beats;
        float length;
        float time_mul;  // after the click
    };
    for (const Case& c : {Case{16.0f, 8.0f, 2.0f}, Case{std::nullopt, 8.0f, 1.0f}, Case{16.0f, 0.0f, 1.0f},
                          Case{0.0f, 8.0f, 1.0f}}) {
        show({with([&](Clip& clip) {
            clip.audio_source_beats = c.source_beats;
            clip.length_beats = c.length;
        })});
        // Leaves a schedule with the lone id 999 in place. If that id is still there after the
        // click, nothing was sent to the engine.
        play_with_stale_schedule();
        click(at_icon("refresh-cw.svg"));
        EXPECT_EQ(shown().audio_time_mul, c.time_mul);
        // Works because the cases that must not fit expect the starting factor of 1.
        const bool fitted = c.time_mul != 1.0f;
        EXPECT_EQ(app.dirty, fitted);
        // Only a change reaches the engine.
        EXPECT_EQ(scheduled_ids() == std::vector<std::uint64_t>{999}, !fitted);
    }
}

TEST_F(ClipPropertiesView, ResetReturnsThePropertiesToNeutralAndKeepsTheFilesLength) {
    const Clip changed = with([](Clip& c) {
        c.start_beats = 4.0f;
        c.audio_source_beats = 16.0f;
        c.audio_gain = 1.5f;
        c.audio_pitch_semitones = 3.0f;
        c.audio_stretch_mode = AudioStretchMode::Speed;
        c.audio_time_mul = 0.5f;
        c.audio_offset_beats = 2.0f;
        c.audio_key = 4;
        c.audio_key_minor = true;
        c.audio_key_source = 2;
        c.audio_bpm = 90.0f;
        c.audio_fine_pitch_cents = -12.0f;
        c.audio_formant_scale = 1.25f;
    });
    show({changed});
    click(at_icon("rotate-ccw.svg"));
    // Built from a fresh clip, so comparing the whole clip also catches a property that the reset
    // forgets. The start and the file's length are the two values that must survive.
    Clip expected = with([](Clip& c) {
        c.start_beats = 4.0f;
        c.audio_source_beats = 16.0f;
    });
    EXPECT_EQ(shown(), expected);

    // The kept length still serves: 16 beats of file over 8 beats of clip give 2.
    click(at_icon("refresh-cw.svg"));
    EXPECT_EQ(shown().audio_time_mul, 2.0f);
}

TEST_F(ClipPropertiesView, NormalizeSetsTheGainOrSaysWhyNot) {
    show({with([](Clip&) {})});
    click(at_label("Normalize"));
    EXPECT_EQ(app.status_text, "Normalize failed: Clip has no audio file");

    inputs.file = sound(0.0f);
    click(at_label("Normalize"));
    EXPECT_EQ(app.status_text, "Normalize failed: Clip is silent");
    EXPECT_EQ(shown().audio_gain, 1.0f);
    EXPECT_FALSE(app.dirty);

    inputs.file = sound(0.5f);
    click(at_label("Normalize"));
    // A peak of -1 dB is 10^(-1/20) = 0.8912509, and dividing by the measured 0.5 gives a gain of
    // about 1.78.
    EXPECT_NEAR(shown().audio_gain, 0.8912509f / 0.5f, 1e-4f);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

TEST_F(ClipPropertiesView, AnalyzeAsksForTheClipAndItsFileAndWaitsWhilePending) {
    show({with([](Clip&) {})});
    // The request itself is under test here, so the block's output is not carried out on the
    // project.
    apply = false;
    // Without a file too: the host reports that.
    click(at_label("Analyze"));
    ASSERT_TRUE(requested);
    EXPECT_EQ(requested->clip_id, 7u);
    EXPECT_FALSE(requested->file);

    inputs.file = temp / "take.wav";
    click(at_label("Analyze"));
    EXPECT_EQ(requested->file, inputs.file);

    // Clears the earlier request, which would otherwise still be there for the last check and make
    // it fail.
    requested.reset();
    inputs.analysis_pending = true;
    frame();
    EXPECT_FALSE(label_drawn("Analyze"));
    click(at_label("Analyzing..."));
    EXPECT_FALSE(requested);
}

}  // namespace
}  // namespace velmora
