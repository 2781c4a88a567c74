// The File menu's Import MIDI and Export MIDI: the picker's question, a
// cancel, and the chosen file handed to the import or export.

#include <gtest/gtest.h>

#include <memory>

#include "app/model/midi_file.h"
#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/project_commands/midi_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedFilePicker;

// Runs the import and export commands with a scripted picker in place of a real dialog, then
// checks what was asked and what changed in the app. A test queues a path before it runs the
// command; with nothing queued, the picker answers as a cancel. A cancel counts as success, while
// a chosen path that cannot be read or written must come back as an error with a text.
class MidiCommands : public testing::ProjectFixture {
protected:
    // Member initializers run before this body, so the picker already exists here. The app and the
    // test share it, which lets a test read the questions after the command.
    MidiCommands() { app->file_picker = picker; }

    static void expect_midi_filter(const ScriptedFilePicker::Question& question) {
        EXPECT_EQ(question.filter_name, "MIDI");
        EXPECT_EQ(question.extensions, (std::vector<std::string>{"mid", "midi"}));
    }

    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

TEST_F(MidiCommands, CancelledImportSucceedsAndOpensNothing) {
    // A marker text: finding it unchanged at the end shows that a cancel reports nothing to the
    // user.
    app->status_text = "before";
    EXPECT_TRUE(import_midi_command(*app).ok());
    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].kind, ScriptedFilePicker::Kind::OpenFile);
    expect_midi_filter(picker->questions()[0]);
    EXPECT_FALSE(app->midi_files.midi_import);
    EXPECT_FALSE(app->midi_files.show_import_midi);
    EXPECT_EQ(app->status_text, "before");
}

TEST_F(MidiCommands, ChosenFileOpensTheImportWindowToReplaceTheTracks) {
    // Spaces and shell characters are part of the name, nothing more.
    const fs::path file = folder("my tune; $(x) `y`.mid");
    ASSERT_TRUE(export_midi_file(file, {new_piano_roll_note(0, 1, 60, 100)}, 480).ok());
    picker->queue(file.string());

    ASSERT_TRUE(import_midi_command(*app).ok());
    ASSERT_TRUE(app->midi_files.midi_import);
    EXPECT_EQ(app->midi_files.midi_import->path, file.string());
    EXPECT_FALSE(app->midi_files.midi_import->append_at_beat);
    EXPECT_TRUE(app->midi_files.show_import_midi);
}

TEST_F(MidiCommands, UnreadableChoiceFailsTheImport) {
    // This name is never written to the test's folder, so the choice itself goes through and
    // reading the file is what fails.
    picker->queue(folder("missing.mid").string());
    auto imported = import_midi_command(*app);
    ASSERT_FALSE(imported.ok());
    EXPECT_FALSE(imported.error().empty());
    EXPECT_FALSE(app->midi_files.midi_import);
}

TEST_F(MidiCommands, CancelledExportSucceedsAndWritesNothing) {
    app->status_text = "before";
    EXPECT_TRUE(export_midi_command(*app).ok());
    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].kind, ScriptedFilePicker::Kind::SaveFile);
    EXPECT_EQ(picker->questions()[0].default_name, "export.mid");
    expect_midi_filter(picker->questions()[0]);
    EXPECT_EQ(app->status_text, "before");
}

TEST_F(MidiCommands, ChosenFileReceivesTheSelectedTracksNotes) {
    app->selected_track = 0;
    rebuild_all_track_notes(*app);
    const fs::path file = folder("out.mid");
    picker->queue(file.string());

    ASSERT_TRUE(export_midi_command(*app).ok());
    EXPECT_EQ(app->status_text, "MIDI exported");
    auto tracks = import_midi_tracks(file);
    ASSERT_TRUE(tracks.ok());
    ASSERT_EQ(tracks->size(), 1u);
    EXPECT_EQ((*tracks)[0].notes.size(), app->project.tracks[0].midi_notes.size());
    // Without this, a track with no notes would pass the count above as 0 == 0.
    EXPECT_FALSE(app->project.tracks[0].midi_notes.empty());
}

TEST_F(MidiCommands, ExportFailureIsReturned) {
    app->selected_track = 0;
    // The parent folder is missing, so the file cannot be created; the test also holds the export
    // to not making that folder itself.
    picker->queue((folder("no such folder") / "out.mid").string());
    auto exported = export_midi_command(*app);
    ASSERT_FALSE(exported.ok());
    EXPECT_FALSE(exported.error().empty());
}

}  // namespace
}  // namespace velmora
