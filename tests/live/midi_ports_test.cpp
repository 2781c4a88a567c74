// MIDI port names, and a machine on which no MIDI system answers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/live/midi_ports.h"
#include "app/shell/daw_app.h"
#include "support/temp_folder.h"
#include "app/transport/midi_input_commands.h"

namespace velmora {
namespace {

TEST(MidiWithoutAnySystem, ConnectAndListsSayThereIsNoMidi) {
    // A present sequencer would answer, and the errors expected below would not occur.
    if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    // JACK clients look for the server named by this variable. The process id makes the name one
    // that no running server is likely to have.
    testing::ScopedEnv no_jack("JACK_DEFAULT_SERVER", "velmora-no-server-" + std::to_string(::getpid()));
    testing::TempFolder temp;
    // Both folders are redirected before the app is constructed, so nothing it looks up through
    // them comes from the user's own files.
    testing::ScopedEnv appdata("APPDATA", temp.path().string());
    testing::ScopedEnv home("HOME", temp.path().string());
    DawApp app;
    MidiDeviceConfig keys = default_midi_device_config();
    keys.name = "Keys";
    keys.input_port = "system:midi_capture_1";
    app.settings.midi_devices = {keys};
    const Result<void> connected = connect_midi_inputs(app);
    ASSERT_FALSE(connected.ok());
    // The error names the configured device and puts the reason in brackets, while the port lists
    // below still offer their one fixed entry.
    EXPECT_EQ(connected.error(), "Keys (MIDI support could not be initialized)");
    EXPECT_EQ(midi_input_port_names(app), std::vector<std::string>{"Default"});
    EXPECT_EQ(midi_output_port_names(app), std::vector<std::string>{"None"});
}

TEST(MidiPortNames, StoredNamesMatchWhateverAlsaNumbersEitherCarries) {
    struct Case {
        const char* listed;
        const char* stored;
        bool same;
    };
    // A trailing space, number, colon and number are ignored on either side, so "Port-0 14:0" and
    // "Port-0 20:0" both compare as "Port-0". "Keys 24:" lacks the second number and is compared
    // whole.
    const Case cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0 20:0", true},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0", true},
        {"velmora-test-keys:out", "velmora-test-keys:out", true},
        {"velmora-test-keys:out", "Velmora-test-keys:out", false},  // case counts
        {"Keys 24:0", " Keys 24:0", false},                          // nothing is trimmed
        {"Keys 24:0", "Keys 24:", false},
        {"Port 1:a", "Port", false},                                 // not numbers
        {"24:0", "25:0", false},                                     // numbers alone are a name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_midi_port(c.listed, c.stored), c.same) << c.listed << " / " << c.stored;
    }
}

}  // namespace
}  // namespace velmora
