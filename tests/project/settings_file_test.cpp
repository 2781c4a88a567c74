/*
 * Follows the settings file from choosing its path, through loading at start-up and saving, to the
 * copy kept when it cannot be used. Building a DawApp is itself the load under test, so the
 * environment, the file's content and any CapturedLog have to be in place before the app is
 * constructed. Tests then look at three things: the settings in memory, the bytes on disk and the
 * log text. The last two tests cover the environment variable that switches on parameter logs.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"
#include "app/core/logging.h"
#include "tests/support/temp_folder.h"
#include "app/project_commands/recent_project_commands.h"
#include "app/project_commands/settings_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempFolder;

// APPDATA points into a fresh folder, so DawApp finds its settings there.
struct SettingsHome {
    // Declared first because appdata is initialised from its path. Members are destroyed in
    // reverse, so the folder also outlives the variable that names it.
    TempFolder temp;
    ScopedEnv appdata{"APPDATA", temp.path().string()};
    fs::path file() const { return temp / "Velmora" / "settings.velmo.json"; }
    fs::path backup() const { return temp / "Velmora" / "settings.velmo.json.bak"; }
};

// Records what the application's logger writes while it lives.
class CapturedLog {
public:
    CapturedLog()
        : logger_(log_target(kLogDawApp)),
          sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)),
          old_level_(logger_->level()) {
        // Lines come out as the level name and the message, such as "warning Settings file ...",
        // without a time, so tests can compare whole texts.
        sink_->set_pattern("%l %v");
        logger_->sinks().push_back(sink_);
        logger_->set_level(spdlog::level::debug);
    }
    // The logger outlives this object and shares ownership of the sink, which refers to stream_.
    // Left in the list, the sink would write to a destroyed stream.
    ~CapturedLog() {
        auto& sinks = logger_->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        logger_->set_level(old_level_);
    }
    std::string text() const { return stream_.str(); }

private:
    // Members are initialised in this order, and two depend on it: sink_ takes a reference to
    // stream_, and old_level_ is read from logger_ before the constructor changes the level.
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    spdlog::level::level_enum old_level_;
};

// The first usable variable wins. An empty value counts as unset, a relative XDG_CONFIG_HOME is
// passed over, and so is an APPDATA that is not UTF-8 (the byte FF never occurs in UTF-8). With
// none left, the path is the bare file name.
TEST(SettingsFilePath, AppdataThenXdgConfigThenHomeThenWorkingDirectory) {
    TempFolder temp;
    const std::string root = temp.path().string();
    const std::string not_utf8 = root + "/bad\xFF";
    const struct {
        std::optional<std::string> appdata, xdg_config, home;
        std::string folder;  // empty: the bare file name
    } cases[] = {
        {root + "/appdata", root + "/xdg", root + "/home", root + "/appdata/Velmora"},
        {"", root + "/xdg", root + "/home", root + "/xdg/Velmora"},
        {std::nullopt, root + "/xdg", root + "/home", root + "/xdg/Velmora"},
        {std::nullopt, "", root + "/home", root + "/home/.config/Velmora"},
        {std::nullopt, "relative/config", root + "/home", root + "/home/.config/Velmora"},
        {not_utf8, std::nullopt, root + "/home", root + "/home/.config/Velmora"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {"", "", "", ""},
    };
    fs::create_directories(temp / "cwd");
    // Moving to an empty folder lets the last check prove that neither the bare name nor the
    // relative path created anything there.
    ScopedCwd cwd(temp / "cwd");
    for (const auto& c : cases) {
        ScopedEnv appdata("APPDATA", c.appdata);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config);
        ScopedEnv home("HOME", c.home);
        const std::string path = settings_file_path();
        if (c.folder.empty()) {
            EXPECT_EQ(path, "settings.velmo.json");
        } else {
            EXPECT_EQ(path, c.folder + "/settings.velmo.json");
            // Asking for the path also creates the folder, with its missing parents.
            EXPECT_TRUE(fs::is_directory(c.folder)) << c.folder;
        }
    }
    EXPECT_FALSE(fs::exists(not_utf8));
    EXPECT_TRUE(fs::is_empty(temp / "cwd"));
}

TEST(SettingsFile, StartUpCreatesTheFolderButWritesNothing) {
    SettingsHome home;
    CapturedLog log;
    DawApp app;
    EXPECT_EQ(app.settings_path, home.file().string());
    EXPECT_TRUE(fs::is_directory(home.temp / "Velmora"));
    EXPECT_TRUE(fs::is_empty(home.temp / "Velmora"));
    EXPECT_EQ(app.settings, default_settings());
    EXPECT_EQ(log.text(), "");  // a first start is no warning
}

// A file that parses is taken as the whole record: an absent theme becomes "", whereas an unusable
// file would give the built-in "Black". Loading again replaces the record in the same way, so the
// unsaved "Dark" is gone. The unknown key is ignored and stays in the file, which loading does not
// rewrite.
TEST(SettingsFile, ReadsTheFileAsItIsAndReloadReplacesUnsavedChanges) {
    SettingsHome home;
    const std::string text =
        R"({"output_device": "Speakers", "buffer_size": 256, "sample_rate": 48000, "interpolation": "sinc",)"
        R"( "midi_input": "", "recent_projects": ["/songs/a"], "unknown": 1})";
    write_text(home.file(), text);
    DawApp app;
    EXPECT_EQ(app.settings.output_device, "Speakers");
    EXPECT_EQ(app.settings.buffer_size, 256u);
    EXPECT_EQ(app.settings.recent_projects, std::vector<std::string>{"/songs/a"});
    // Keys that are absent take their zero values, not the built-in ones.
    EXPECT_EQ(app.settings.theme, "");
    EXPECT_EQ(app.settings.autosave_minutes, 0u);

    app.settings.theme = "Dark";
    app.settings.recent_projects.clear();
    load_settings(app);
    EXPECT_EQ(app.settings.theme, "");
    EXPECT_EQ(app.settings.recent_projects, std::vector<std::string>{"/songs/a"});
    EXPECT_EQ(read_text(home.file()), text);
    EXPECT_FALSE(fs::exists(home.backup()));
}

// Everything but midi_input, which is required.
std::string settings_without_midi_input() {
    // The values differ from the defaults, so anything taken over from the rejected file would
    // show in the comparison with default_settings.
    SettingsState settings = default_settings();
    settings.theme = "Dark";
    settings.recent_projects = {"/songs/a", "/songs/b"};
    MidiDeviceConfig device = default_midi_device_config();
    device.input_port = "Keyboard A";
    settings.midi_devices.push_back(device);
    std::string text = json::to_json(settings);
    const std::string line = "  \"midi_input\": \"\",\n";
    // This relies on the layout json::to_json writes: two spaces of indent and a comma, since
    // another key follows. If the layout changes, nothing is erased, and the caller's assertion
    // that the key is gone stops the test.
    const auto at = text.find(line);
    if (at != std::string::npos) text.erase(at, line.size());
    return text;
}

// A missing file is normal and silent. An empty one is reported but not copied. Content that fails
// to parse, whether by syntax, type, missing key or encoding, is reported and copied over the
// older backup. In each case the app starts with the full defaults, not with the part that could
// be read.
TEST(SettingsFile, UnusableFileGivesBuiltInDefaultsAndKeepsItsBytesAside) {
    const std::string without_midi_input = settings_without_midi_input();
    ASSERT_EQ(without_midi_input.find("midi_input"), std::string::npos);
    const std::string older_backup = "older copy";
    const struct {
        const char* label;
        std::optional<std::string> content;  // none: no file
        const char* reason;                  // none: no warning
        bool backed_up;
    } cases[] = {
        {"missing", std::nullopt, nullptr, false},
        // Nothing worth keeping, and an older copy is not replaced by nothing.
        {"empty", "", "EOF while parsing a value", false},
        {"syntax error", R"({"output_device": "", "buffer_size": 512,)", "EOF while parsing", true},
        {"missing required key", without_midi_input, "missing field `midi_input`", true},
        {"wrong type", R"({"output_device": "", "buffer_size": "512"})", R"(invalid type: string "512")", true},
        {"unknown profile",
         R"({"output_device": "", "buffer_size": 1, "sample_rate": 1, "interpolation": "", "midi_input": "",)"
         R"( "midi_devices": [{"profile": "Keyboard"}]})",
         "unknown variant `Keyboard`", true},
        {"not UTF-8",
         "{\"output_device\": \"caf\xE9\", \"buffer_size\": 1, \"sample_rate\": 1, \"interpolation\": \"\", "
         "\"midi_input\": \"\"}",
         "not UTF-8", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsHome home;
        // An older backup is there in every case, so the test can tell a replaced copy from one
        // left alone.
        write_text(home.backup(), older_backup);
        if (c.content) write_text(home.file(), *c.content);
        CapturedLog log;
        DawApp app;
        EXPECT_EQ(app.settings, default_settings());
        // Spelled out because default_settings alone would agree with itself after an unintended
        // change of a default.
        EXPECT_EQ(app.settings.theme, "Black");
        EXPECT_EQ(app.settings.autosave_minutes, 5u);
        if (c.content) {
            EXPECT_EQ(read_text(home.file()), *c.content);  // loading never writes
        } else {
            EXPECT_FALSE(fs::exists(home.file()));
        }
        EXPECT_EQ(read_text(home.backup()), c.backed_up ? *c.content : older_backup);
        if (c.reason == nullptr) {
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_NE(log.text().find("warning Settings file " + home.file().string()), std::string::npos)
                << log.text();
            EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
            if (c.backed_up) {
                EXPECT_NE(log.text().find(home.backup().string()), std::string::npos) << log.text();
            }
        }
    }
}

// The path exists but cannot be read as a file, which must be reported, unlike a missing file. No
// bytes were obtained, so there is nothing to back up.
TEST(SettingsFile, UnreadableFileIsReportedAndGivesDefaults) {
    SettingsHome home;
    fs::create_directories(home.file());  // a folder where the file should be
    CapturedLog log;
    DawApp app;
    EXPECT_EQ(app.settings, default_settings());
    EXPECT_NE(log.text().find("Is a directory"), std::string::npos) << log.text();
    EXPECT_FALSE(fs::exists(home.backup()));
}

TEST(SettingsFile, SaveWritesTheWholeRecordThatTheNextStartReads) {
    SettingsHome home;
    DawApp app;
    app.settings.theme = "Dark";
    app.settings.autosave_minutes = 0;
    app.settings.recent_projects = {"/songs/a"};
    MidiDeviceConfig pads = default_midi_device_config();
    pads.name = "Pads";
    pads.profile = MidiDeviceProfile::PadController;
    pads.input_port = "Pad In";
    pads.midi_channel = 10;
    app.settings.midi_devices.push_back(pads);
    // This has to be set for the last comparison to hold. Loading fills a blank midi_input from
    // the first active device, so a blank one stored here could come back as "Pad In" and differ.
    app.settings.midi_input = "Pad In";
    write_text(home.file(), "old content that is longer than nothing");

    const auto saved = save_settings(app);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_text(home.file()), json::to_json(app.settings));
    // The temporary file of the write is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.temp / "Velmora"), fs::directory_iterator()), 1);

    DawApp next;
    EXPECT_EQ(next.settings, app.settings);
}

TEST(SettingsFile, SaveFailureGivesTheSystemsTextAndKeepsTheSettings) {
    TempFolder temp;
    write_text(temp / "plain-file", "x");
    const struct {
        fs::path path;
        const char* error;
    } cases[] = {
        {temp / "no-such-folder" / "settings.velmo.json", "No such file or directory"},
        {temp / "plain-file" / "settings.velmo.json", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        SettingsHome home;
        DawApp app;
        // The path is changed after start-up, so the load meets a good folder and the save alone
        // meets the bad path.
        app.settings_path = c.path.string();
        app.settings.theme = "Dark";
        const SettingsState before = app.settings;
        const auto saved = save_settings(app);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), c.error);
        EXPECT_EQ(app.settings, before);
        EXPECT_FALSE(fs::exists(temp / "no-such-folder"));  // saving makes no folder
    }
}

// A folder that cannot be created does not make the path fall back to HOME, and start-up does not
// fail. The error comes out when the settings are saved.
TEST(SettingsFile, AppdataUnderAPlainFileStillStartsAndSaveFails) {
    TempFolder temp;
    write_text(temp / "plain-file", "x");
    ScopedEnv appdata("APPDATA", (temp / "plain-file").string());
    DawApp app;
    EXPECT_EQ(app.settings_path, (temp / "plain-file" / "Velmora" / "settings.velmo.json").string());
    EXPECT_EQ(app.settings, default_settings());
    const auto saved = save_settings(app);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Not a directory");
}

// Fields not given here keep their defaults, so the result can equal a device that loading made up
// by itself.
MidiDeviceConfig device(std::string name, bool enabled, std::string input_port) {
    MidiDeviceConfig config = default_midi_device_config();
    config.name = std::move(name);
    config.enabled = enabled;
    config.input_port = std::move(input_port);
    return config;
}

// A device is active when it is enabled and its port is not blank. In three, X is disabled and the
// second port is just spaces, so a blank midi_input becomes "Y". The other way round, an input
// without devices gains an enabled "Primary Keyboard" on that port. When both are set, neither is
// touched.
TEST(SettingsFile, LoadTurnsTheSingleMidiInputIntoADeviceAndBack) {
    const MidiDeviceConfig disabled_x = device("", false, "X");
    const MidiDeviceConfig blank_port = device("", true, "   ");
    const MidiDeviceConfig enabled_y = device("", true, "Y");
    const std::vector<MidiDeviceConfig> three = {disabled_x, blank_port, enabled_y};
    const struct {
        const char* label;
        std::string midi_input;
        std::vector<MidiDeviceConfig> devices;
        std::string expected_input;
        std::vector<MidiDeviceConfig> expected_devices;
    } cases[] = {
        {"input without devices", "Keyboard A", {}, "Keyboard A", {device("Primary Keyboard", true, "Keyboard A")}},
        {"input kept untrimmed", " Keyboard A ", {}, " Keyboard A ", {device("Primary Keyboard", true, " Keyboard A ")}},
        {"blank input takes the first active port", "", three, "Y", three},
        {"input of spaces counts as blank", "  ", three, "Y", three},
        {"no input and no devices", "", {}, "", {}},
        {"no active device", "", {disabled_x, blank_port}, "", {disabled_x, blank_port}},
        {"input and devices both set", "Keyboard A", {enabled_y}, "Keyboard A", {enabled_y}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettingsHome home;
        SettingsState stored = default_settings();
        stored.midi_input = c.midi_input;
        stored.midi_devices = c.devices;
        write_text(home.file(), json::to_json(stored));

        DawApp app;
        EXPECT_EQ(app.settings.midi_input, c.expected_input);
        EXPECT_EQ(app.settings.midi_devices, c.expected_devices);
        // The repair is in memory; the next save writes it.
        EXPECT_EQ(read_text(home.file()), json::to_json(stored));
        ASSERT_TRUE(save_settings(app).ok());
        const auto saved = json::from_json<SettingsState>(read_text(home.file()));
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(saved->midi_devices, c.expected_devices);
    }
}

// The whole value has to match: spaces are not trimmed, so "true " is off, and neither a part such
// as "tru" nor an extension such as "yess" counts.
TEST(DebugParams, OnOnlyForOneTrueOrYesIgnoringAsciiCase) {
    const struct {
        std::optional<std::string> value;
        bool on;
    } cases[] = {
        {"1", true},   {"true", true},  {"TRUE", true},   {"Yes", true},   {"yEs", true},
        {"on", false}, {"2", false},    {"true ", false}, {" 1", false},   {"", false},
        {"tru", false}, {"yess", false}, {"0", false},    {"\xFF", false}, {std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The variable changes between calls in one process, so the switch has to be read anew
        // each time and not remembered.
        ScopedEnv env("VELMO_DEBUG_PARAMS", c.value);
        EXPECT_EQ(debug_params_enabled(), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
    }
}

// Only the FM Ratio parameter is logged. Track 0 has it, and its Cutoff does not appear; track 1
// lacks it and gets the "not found" line. Index 2 is past the two tracks and logs nothing. In the
// second block "on" is not an accepted value, so the log stays empty although the logger is at
// debug level.
TEST(DebugParams, TrackParameterLogsFollowTheSwitch) {
    SettingsHome home;
    DawApp app;
    app.project.tracks.resize(2);
    app.project.tracks[0].instrument_params = {{"FM Ratio", 7, 0.5f},
                                               {"Cutoff", std::nullopt, 0.25f}};
    app.project.tracks[1].instrument_params = params_named({"Gain"});

    {
        ScopedEnv env("VELMO_DEBUG_PARAMS", "yes");
        CapturedLog log;
        debug_log_all_track_params(app, "after_load");
        log_track_fm_params(app, 2, "past_the_end");
        EXPECT_EQ(log.text(),
                  "debug [param-debug] after_load track=0 name=FM Ratio id=7 value=0.5\n"
                  "debug [param-debug] after_load track=1 fm_ratio not found\n");
    }
    {
        ScopedEnv env("VELMO_DEBUG_PARAMS", "on");
        CapturedLog log;
        debug_log_all_track_params(app, "after_load");
        log_track_fm_params(app, 0, "ensure_live");
        EXPECT_EQ(log.text(), "");
    }
}

}  // namespace
}  // namespace velmora
