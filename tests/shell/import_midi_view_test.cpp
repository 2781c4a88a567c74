// The Import MIDI window in headless frames: the pointer ticks boxes, picks
// instruments and presses buttons, and the test reads what the import made
// (tracks, clips, preset files) and what the window kept.

#include "app/shell/import_midi_view.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/model/json_codec.h"
#include "app/quillsynth/gm_presets.h"
#include "app/quillsynth/preset_load.h"
#include "support/headless_imgui.h"
#include "support/midi_file_builder.h"
#include "support/stored_param_lists.h"
#include "support/test_synth_copies.h"
#include "app/arranger/file_drop_commands.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/quillsynth/preset_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;
using testing::TrackBuilder;
using testing::ticks;
using testing::write_midi;

// Serves as the title given to Begin and as the start of the id calculations below, so both have
// to use this one string.
constexpr const char* kWindow = "Import MIDI";

// Ids of the window's widgets, derived the way the toolkit derives them from
// the window, the track list, the row and the label.
ImGuiID window_id(const std::string& name) { return ImHashStr(name.c_str()); }
// The seed is the id of the enclosing scope, so nested calls follow ImGui's id stack. A length of
// 0 makes ImHashStr read up to the terminating null.
ImGuiID label_id(ImGuiID seed, const std::string& label) { return ImHashStr(label.c_str(), 0, seed); }
// Hashes the bytes of the int, as ImGui does for an integer pushed as an id.
ImGuiID index_id(ImGuiID seed, int index) { return ImHashData(&index, sizeof(index), seed); }

// Two levels: the button's own name opens a scope, and the clickable item inside it has the same
// label for all these buttons.
ImGuiID button_id(const std::string& id) { return label_id(label_id(window_id(kWindow), id), "##icon_text_button"); }
ImGuiID close_button_id() { return label_id(window_id(kWindow), "#CLOSE"); }
ImGuiID item_id(const std::string& label) { return label_id(window_id(kWindow), label); }
// The track list is a child window, and ImGui names such a window from its parent's name, its own
// name and its id as eight hex digits. That full name has to be rebuilt first, because the ids of
// the rows start from the child window and not from the main one.
ImGuiID row_box_id(int row, const std::string& label) {
    const ImGuiID list = label_id(window_id(kWindow), "tracks");
    char name[128];
    std::snprintf(name, sizeof(name), "%s/%s_%08X", kWindow, "tracks", list);
    return label_id(index_id(window_id(name), row), label);
}
// An open combo list is a popup window named by its depth, and 00 is the first level. The name
// does not say which combo opened it, so the right one has to be open.
ImGuiID combo_entry_id(int index, const std::string& choice) {
    return label_id(index_id(window_id("##Combo_00"), index), choice);
}

class ImportMidiWindow : public testing::TestSynthCopies {
protected:
    testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};

    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        imgui.frame([&] {
            // A closed window is not submitted, but the frame itself still runs, so tests can go
            // on calling this after the window has gone.
            if (!app->midi_files.show_import_midi) return;
            // Pinned to the origin so that the window lies in the area that find() scans.
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(520.0f, 420.0f), ImGuiCond_FirstUseEver);
            bool import = false;
            if (ImGui::Begin(kWindow, &app->midi_files.show_import_midi)) import = show_import_midi_body(*app);
            // Called whatever Begin returned, as ImGui requires for windows.
            ImGui::End();
            // Done after End, when the body has finished reading the choices, because the import
            // clears them.
            if (import) apply_midi_import(*app);
        });
    }

    // Where the pointer hovers the widget; none when no point of the window does.
    std::optional<ImVec2> find(ImGuiID id) {
        // Tries a grid with a whole frame per point, up to 105 rows of 65 points. A widget
        // narrower than 8 or lower than 4 pixels could fall between the points, and so could
        // anything outside 520 by 420.
        for (float y = 2.0f; y < 420.0f; y += 4.0f) {
            for (float x = 2.0f; x < 520.0f; x += 8.0f) {
                frame(ImVec2(x, y), false);
                if (GImGui->HoveredId == id) return ImVec2(x, y);
            }
        }
        return std::nullopt;
    }

    // Presses and releases on the widget; false when it is not there.
    bool click(ImGuiID id) {
        const std::optional<ImVec2> at = find(id);
        if (!at) return false;
        // Hover, press and release each get a frame of their own, as ImGui notices a button change
        // only between frames and ordinary buttons act on the release.
        frame(*at, false);
        frame(*at, true);
        frame(*at, false);
        return true;
    }

    bool choose(const std::string& combo, int index, const std::string& choice) {
        // The entry exists only while the list is open, so the combo must be clicked first; if
        // that fails, the second click is not tried. The index and the text both go into the
        // entry's id and have to match.
        return click(item_id(combo)) && click(combo_entry_id(index, choice));
    }

    // Piano (program 0), a drum track (program 25), a track without program.
    fs::path three_track_file() {
        const fs::path file = temp_ / "band.mid";
        // The order here is the order of the rows in the window and of the include flags. Only the
        // first track carries controller 65, portamento, so only it can get a controller lane from
        // it.
        write_midi(file, {TrackBuilder().program(0, 0).controller(0, 65, 127, 0).note(0, 60, 0, ticks(2)),
                          TrackBuilder().program(9, 25).note(9, 36, 0, ticks(1)),
                          TrackBuilder().note(1, 48, ticks(1), ticks(3))});
        return file;
    }

    void open(const fs::path& file, std::optional<float> beat = std::nullopt) {
        ASSERT_TRUE(prepare_midi_import(*app, file.string(), beat).ok());
        ASSERT_TRUE(app->midi_files.show_import_midi);
        // One frame with the pointer outside, so the window has been laid out before a scan starts
        // and nothing is hovered.
        frame(ImVec2(-1.0f, -1.0f), false);
    }
};

TEST_F(ImportMidiWindow, ChoicesMadeInTheWindowShapeTheImportedTracks) {
    install_test_synth("RippleSynth");
    install_test_synth("MossSynth");
    open(three_track_file());

    ASSERT_TRUE(click(row_box_id(2, "##include")));
    ASSERT_TRUE(choose("Percussion Plugin", 2, "MossSynth"));
    ASSERT_TRUE(click(item_id("Import Portamento (CC65)")));
    ASSERT_TRUE(app->midi_files.midi_import);
    // The boxes start ticked, so the one click on the third row cleared it.
    EXPECT_EQ(app->midi_files.midi_import->include, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(app->midi_files.midi_import->drum_instrument, "MossSynth");
    EXPECT_FALSE(app->midi_files.midi_import->import_portamento);

    ASSERT_TRUE(click(button_id("import")));
    EXPECT_FALSE(app->midi_files.show_import_midi);
    EXPECT_FALSE(app->midi_files.midi_import.has_value());
    EXPECT_EQ(app->status_text, "MIDI imported");
    // Two of the file's three tracks, as the third was unticked.
    ASSERT_EQ(app->project.tracks.size(), 2u);

    const Track& piano = app->project.tracks[0];
    EXPECT_EQ(piano.name, "Acoustic Grand Piano");
    // The file does hold a controller 65 event for this track; it is missing because the
    // portamento box was cleared.
    EXPECT_TRUE(piano.midi_cc_lanes.empty());
    ASSERT_EQ(piano.clips.size(), 1u);
    EXPECT_FLOAT_EQ(piano.clips[0].start_beats, 0.0f);
    EXPECT_FLOAT_EQ(piano.clips[0].length_beats, 2.0f);

    // The drum track plays the chosen instrument with its kit's preset, as
    // the preset file on disk holds it.
    const Track& kit = app->project.tracks[1];
    EXPECT_EQ(kit.name, "TR-808 Kit");
    EXPECT_EQ(kit.instrument_path, find_plugin_by_name(*app, "MossSynth"));
    // The path is built from the plug-in and 25, the program number in the file's drum track.
    const fs::path preset_file = gm_preset_path(global_presets_folder(*app), *kit.instrument_path, 25);
    const auto preset = read_preset_file(preset_file);
    ASSERT_TRUE(preset.ok()) << preset_file << ": " << preset.error();
    EXPECT_EQ(preset->plugin, "MossSynth");
    // The track's values are compared with those in the file on disk, so no preset numbers need
    // repeating here.
    EXPECT_EQ(testing::param_values(kit.instrument_params), preset->param_values);
}

TEST_F(ImportMidiWindow, NoneThenImportImportsNothing) {
    // A copy of all tracks, so the check at the end also notices a changed track and not just a
    // different count.
    const std::vector<Track> before = app->project.tracks;
    open(three_track_file());
    ASSERT_TRUE(click(button_id("none")));
    EXPECT_EQ(app->midi_files.midi_import->include, (std::vector<bool>{false, false, false}));
    // Ticking everything again in between shows that both buttons set every box, whatever its
    // state was.
    ASSERT_TRUE(click(button_id("all")));
    EXPECT_EQ(app->midi_files.midi_import->include, (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(click(button_id("none")));
    ASSERT_TRUE(click(button_id("import")));
    EXPECT_EQ(app->status_text, "No MIDI tracks imported");
    EXPECT_EQ(app->project.tracks, before);
    // An import with nothing ticked still closes the window.
    EXPECT_FALSE(app->midi_files.show_import_midi);
}

TEST_F(ImportMidiWindow, UsePatchOnlyForTracksWithAProgram) {
    open(three_track_file());
    // By default the box is ticked exactly for the tracks that have a program.
    EXPECT_EQ(app->midi_files.midi_import->use_patch, (std::vector<bool>{true, true, false}));
    // The third track has no program: its box cannot be ticked.
    click(row_box_id(2, "Use patch"));
    // The result of the click is not checked: whether or not the box can be hovered, its value
    // must stay false.
    EXPECT_FALSE(app->midi_files.midi_import->use_patch[2]);
    ASSERT_TRUE(click(row_box_id(0, "Use patch")));
    // The same kind of click does work on the first row, so the refusal above is not caused by a
    // wrongly built id.
    EXPECT_EQ(app->midi_files.midi_import->use_patch, (std::vector<bool>{false, true, false}));
}

TEST_F(ImportMidiWindow, CancelAndTheCloseButtonForgetTheChoices) {
    struct Case {
        const char* what;
        std::function<ImGuiID()> closer;
    };
    const Case cases[] = {{"Cancel", [] { return button_id("cancel"); }}, {"close button", close_button_id}};
    for (const Case& c : cases) {
        open(three_track_file());
        // A choice that differs from the default, since otherwise a remembered choice could not be
        // told from a fresh start.
        ASSERT_TRUE(choose("Instrument Plugin", 0, "None")) << c.what;
        ASSERT_EQ(app->midi_files.midi_import->instrument, "None");
        ASSERT_TRUE(click(c.closer())) << c.what;
        EXPECT_FALSE(app->midi_files.show_import_midi) << c.what;
        EXPECT_FALSE(app->midi_files.midi_import.has_value()) << c.what;

        // The next file starts from the defaults.
        ASSERT_TRUE(prepare_midi_import(*app, three_track_file().string(), std::nullopt).ok());
        EXPECT_EQ(app->midi_files.midi_import->instrument, "RippleSynth") << c.what;
        // Undone by hand so that the next closer starts without a window or choices left over from
        // this check.
        app->midi_files.show_import_midi = false;
        app->midi_files.midi_import.reset();
    }
}

TEST_F(ImportMidiWindow, WithoutADialogTheWindowClosesItself) {
    // Sets the flag without preparing any import, so there are no choices to show; one frame is
    // enough to clear it.
    app->midi_files.show_import_midi = true;
    frame(ImVec2(10.0f, 10.0f), false);
    EXPECT_FALSE(app->midi_files.show_import_midi);
}

TEST_F(ImportMidiWindow, AFileDroppedOnATrackIsAppendedAtTheDropBeat) {
    install_test_synth("RippleSynth");
    install_test_synth("AmberSynth");
    const std::size_t tracks_before = app->project.tracks.size();
    const fs::path file = three_track_file();
    drop_files_on_track(*app, std::vector<std::optional<std::string>>{file.string()}, 0, 16.0f);
    ASSERT_TRUE(app->midi_files.show_import_midi);
    // The drop beat is kept with the choices until Import is pressed, and its presence is what
    // makes the import append.
    ASSERT_EQ(app->midi_files.midi_import->append_at_beat, 16.0f);

    ASSERT_TRUE(click(button_id("import")));
    EXPECT_EQ(app->status_text, "MIDI imported (appended)");
    ASSERT_EQ(app->project.tracks.size(), tracks_before + 3);
    // The old count is also the index of the first appended track, which becomes the selected one.
    EXPECT_EQ(app->selected_track, tracks_before);
    const Track& piano = app->project.tracks[tracks_before];
    ASSERT_EQ(piano.clips.size(), 1u);
    EXPECT_FLOAT_EQ(piano.clips[0].start_beats, 16.0f);
    ASSERT_FALSE(piano.clips[0].midi_notes.empty());
    // Note positions count from the start of the project and not of the clip: the note at beat 0
    // in the file moves to 16 together with its clip.
    EXPECT_FLOAT_EQ(piano.clips[0].midi_notes[0].start_beats, 16.0f);
    ASSERT_EQ(piano.midi_cc_lanes.size(), 1u);
    // Controller points are moved by the same 16 beats. This import left the portamento box
    // ticked, so the lane is there.
    EXPECT_FLOAT_EQ(piano.midi_cc_lanes[0].points[0].beat, 16.0f);
    // The appended piano got its preset.
    EXPECT_FALSE(testing::param_values(piano.instrument_params).empty());
}

TEST_F(ImportMidiWindow, ADroppedFileThatDoesNotParseOpensNothingAndSaysNothing) {
    const fs::path file = temp_ / "broken.mid";
    write_text(file, "MThd but not really");
    // A known text, so that any message written by the drop would show up as a difference.
    app->status_text = "Ready";
    drop_files_on_track(*app, std::vector<std::optional<std::string>>{file.string()}, 0, 4.0f);
    EXPECT_FALSE(app->midi_files.show_import_midi);
    EXPECT_FALSE(app->midi_files.midi_import.has_value());
    EXPECT_EQ(app->status_text, "Ready");
}

}  // namespace
}  // namespace velmora
