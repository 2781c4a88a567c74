// The Settings window in headless frames: its controls are pressed as a
// user presses them, and what they change reaches the settings file, comes
// back on reload and in a new application.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"
#include "app/shell/settings_window_commands.h"
#include "app/shell/settings_window_view.h"
#include "support/bilevel_png.h"
#include "support/fake_audio_devices.h"
#include "support/headless_imgui.h"
#include "support/imgui_items.h"
#include "support/scripted_file_picker.h"
#include "support/temp_folder.h"
#include "app/project_commands/recent_project_commands.h"
#include "app/transport/device_list_commands.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/midi_input_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::IdPart;

class SettingsWindow : public ::testing::Test {
protected:
    // The two device names differ only after "##", which ImGui normally hides and uses for the
    // item's id, and they hold a "%" that a format string would interpret. The closing frame draws
    // the window once, so a test can look up its items straight away.
    SettingsWindow() {
        devices->devices = {testing::fake_device("Card 100% ##A", DeviceSampleFormat::Float32),
                            testing::fake_device("Card 100% ##B", DeviceSampleFormat::Float32)};
        app->file_picker = picker;
        app->settings_window.show_settings = true;
        frame();
    }

    // Drawing only collects requests; they are carried out after the ImGui frame has ended. A
    // press is therefore fully in effect when this returns, and tests can check the application
    // right after it.
    void frame() {
        SettingsRequests requests;
        imgui.frame([&] { requests = show_settings_window(*app); });
        carry_out_settings_requests(*app, requests);
    }

    // Presses the item of the Settings window (or of its open list) and draws
    // the frame in which it is pressed.
    void press(ImGuiID id) {
        // A failed ASSERT leaves only this function, not the test that called it, so a missing
        // item is reported here and the test runs on to its own checks.
        ASSERT_NE(id, 0u);
        // ImGui keeps the activation for the next frame, so the frame that follows is the one in
        // which the item reacts.
        ImGui::ActivateItem(id);
        frame();
    }
    void press(const std::vector<IdPart>& path) { press(testing::item_id("Settings", path)); }

    void show_tab(const char* label) { press({std::string_view(label)}); }

    // Opens the combo box and clicks the list's entry at `index`.
    void choose(ImGuiID combo, int index) {
        press(combo);
        // The list is a window of its own that exists only once the combo box has been pressed and
        // drawn, so its entries cannot be looked up earlier.
        ASSERT_NE(testing::open_combo_list(), nullptr) << "the list did not open";
        // An entry's id is built from its index and not from its text, so two entries with the
        // same visible text can still be told apart.
        press(testing::item_id(testing::open_combo_list(), {index, "##choice"}));
    }
    void choose(const char* combo, int index) { choose(testing::item_id("Settings", {std::string_view(combo)}), index); }

    // Save and Reload end in the same inner id; only the outer scope tells the two buttons apart.
    void press_save() { press({"save_settings", "##icon_text_button"}); }
    void press_reload() { press({"reload_settings", "##icon_text_button"}); }

    // Reads the file anew on each call, so a comparison shows what is on disk and not what the
    // application holds in memory. It needs a living app for the path.
    SettingsState saved_settings() const { return read_settings_file(app->settings_path); }

    // The order of these members matters. The folder and the environment variables come before the
    // application, so they are in place while it is constructed, and they are destroyed after it.
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp.path() / "appdata").string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    // The application shares the device list with the fixture, so a test can add or remove cards
    // after construction.
    std::unique_ptr<DawApp> app = std::make_unique<DawApp>(DawAppOptions{.audio_devices = devices});
    testing::HeadlessImGui imgui;
};

TEST_F(SettingsWindow, ValuesChangedOnEveryPageAreSavedAndComeBack) {
    choose("##key_display_format", 2);
    press({"Show clip labels in Arranger"});

    show_tab("Audio");
    EXPECT_EQ(app->settings_window.settings_tab, SettingsTab::Audio);
    // Outside names: each entry is its own, "##" and "%" included.
    choose("Soundcard", 1);
    // The other card than for the output. If entries were matched by their visible part, both
    // settings would end up with the same device.
    choose("Input Device", 0);
    choose("##buffer_size", 3);
    choose("##sample_rate", 2);
    choose("##interpolation", 2);
    press({"Triple buffer"});
    press({"Safe underruns"});
    press({"Load last project at startup"});

    show_tab("MIDI");
    const std::vector<std::string> ports = midi_input_port_names(*app);
    // Takes the last port, so the list must hold at least one name; with a single name the index
    // is 0.
    choose("MIDI Input", static_cast<int>(ports.size()) - 1);

    show_tab("Theme");
    choose("##theme_scheme", 1);

    // Starting from the defaults makes the comparison cover the untouched fields too: a control
    // that changed a second setting would be noticed.
    SettingsState expected = default_settings();
    expected.key_display_format = "both";
    expected.show_clip_labels = false;
    expected.output_device = "Card 100% ##B";
    expected.input_device = "Card 100% ##A";
    expected.buffer_size = 1024;
    expected.sample_rate = 96000;
    expected.interpolation = "sinc";
    expected.triple_buffer = true;
    expected.safe_underruns = false;
    expected.load_last_project = true;
    expected.midi_input = ports.back();
    expected.theme = "Dark";
    EXPECT_EQ(app->settings, expected);
    EXPECT_NE(saved_settings(), expected) << "nothing is written before Save Settings";

    press_save();
    EXPECT_EQ(app->status_text, "Settings saved");
    EXPECT_EQ(saved_settings(), expected);

    // The first application is gone before the second starts, so the values can only come back
    // through the file. From here on the fixture's helpers must not be used, as they go through
    // app.
    app.reset();
    DawApp restarted(DawAppOptions{.audio_devices = devices});
    EXPECT_EQ(restarted.settings.theme, "Dark");
    EXPECT_EQ(restarted.settings.output_device, "Card 100% ##B");
    EXPECT_EQ(restarted.settings.sample_rate, 96000u);
    EXPECT_EQ(restarted.settings.key_display_format, "both");
}

TEST_F(SettingsWindow, ReloadDropsWhatWasNotSaved) {
    // Writes the starting values, so the reload below has a known file to return to.
    press_save();
    show_tab("Theme");
    choose("##theme_scheme", 1);
    // Set directly, without its button, to show that reload also restores a value no control on
    // the page has just changed.
    app->settings.wallpaper_path = "/somewhere/else.png";
    ASSERT_EQ(app->settings.theme, "Dark");

    press_reload();
    EXPECT_EQ(app->status_text, "Settings reloaded");
    EXPECT_EQ(app->settings.theme, "Black");
    EXPECT_EQ(app->settings.wallpaper_path, "");
    // The page is kept while the window is closed and opened again.
    app->settings_window.show_settings = false;
    // This frame runs with the window closed; the next one opens it again. The check after it
    // shows that neither reopening nor the earlier reload moved the user off the Theme page.
    frame();
    app->settings_window.show_settings = true;
    frame();
    EXPECT_EQ(app->settings_window.settings_tab, SettingsTab::Theme);
}

TEST_F(SettingsWindow, AFailedSaveKeepsTheValuesAndSaysWhy) {
    fs::create_directories(temp.path() / "blocker");
    app->settings_path = (temp.path() / "blocker").string();  // a folder: no file can be written there
    show_tab("Theme");
    choose("##theme_scheme", 1);
    press_save();
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(app->status_text.rfind("Settings save failed: ", 0), 0u) << app->status_text;
    // The failed write does not roll the choice back; the user can correct the path and save
    // again.
    EXPECT_EQ(app->settings.theme, "Dark");
}

TEST_F(SettingsWindow, DropDownsShowStoredValuesOutsideTheirLists) {
    struct Case {
        const char* stored;
        std::string_view caption;
        std::vector<bool> selected;
    };
    // Selection needs the exact stored text, while the caption falls back to the first choice. So
    // "CAMELOT" and an empty value show "Camelot (8A)" with no entry marked.
    const Case cases[] = {
        {"camelot", "Camelot (8A)", {true, false, false}},
        {"traditional", "Traditional (C#m)", {false, true, false}},
        {"both", "Both", {false, false, true}},
        {"CAMELOT", "Camelot (8A)", {false, false, false}},
        {"", "Camelot (8A)", {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(key_display_caption(c.stored), c.caption);
        std::vector<bool> selected;
        for (const TextChoice& choice : key_display_choices(c.stored)) selected.push_back(choice.selected);
        EXPECT_EQ(selected, c.selected);
    }
    // A buffer size the list lacks selects no entry; choosing one replaces it.
    for (const NumberChoice& choice : number_choices(kBufferSizeChoices, 4096)) EXPECT_FALSE(choice.selected);
    app->settings.buffer_size = 4096;
    show_tab("Audio");
    choose("##buffer_size", 0);
    EXPECT_EQ(app->settings.buffer_size, 128u);
}

TEST_F(SettingsWindow, WithoutDevicesTheOnlyChoiceIsDefault) {
    devices->devices.clear();
    // Replaces the cache, so device names read while the cards were still present cannot be shown.
    app->settings_window.output_device_list = TimedCache<std::vector<std::string>>();
    show_tab("Audio");
    choose("Soundcard", 0);
    EXPECT_EQ(app->settings.output_device, "Default");
    EXPECT_EQ(output_device_names(*app), std::vector<std::string>{"Default"});
}

TEST_F(SettingsWindow, DeviceNamesAreReadAtMostOnceASecond) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock captures now by reference, so adding to the variable moves the application's time
    // without any waiting.
    app->clock = [&] { return now; };
    app->settings_window.output_device_list = TimedCache<std::vector<std::string>>();
    show_tab("Audio");
    EXPECT_EQ(output_device_names(*app).size(), 2u);
    devices->devices.push_back(testing::fake_device("USB", DeviceSampleFormat::Int16));
    // After 900 ms the list is still the cached one, although a third card is present and a frame
    // has been drawn.
    now += std::chrono::milliseconds(900);
    frame();
    EXPECT_EQ(output_device_names(*app).size(), 2u);
    // Now exactly 1000 ms have passed since the read, which is already enough for a new one. No
    // frame is drawn: the question itself refreshes the list.
    now += std::chrono::milliseconds(100);
    EXPECT_EQ(output_device_names(*app).size(), 3u);
}

TEST_F(SettingsWindow, AutosaveStopsAtItsLimit) {
    show_tab("Audio");
    // Activated as by the keyboard's input key: the field takes typing.
    ImGui::ActivateItem(testing::item_id("Settings", {"##autosave_minutes"}));
    // Must follow ActivateItem, which resets these flags. Without the flag a drag or slider field
    // would be activated but would not take typed text.
    GImGui->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
    frame();
    // The characters are only queued here; the next frame hands them to the active field. The
    // typed 500 is then held at the limit of 120.
    for (const char c : std::string("500")) ImGui::GetIO().AddInputCharacter(c);
    frame();
    EXPECT_EQ(app->settings.autosave_minutes, 120u);
}

// A rate chosen while playing applies at the next start of the output. Until
// then beats and samples convert at the rate the running stream has, so the
// loop, a seek and the cursor stay where the music is.
TEST_F(SettingsWindow, ARateChosenWhilePlayingWaitsForTheNextStart) {
    AudioDeviceInfo card = testing::fake_device("Card", DeviceSampleFormat::Float32);
    card.rates = {44100, 48000, 96000};
    devices->devices = {card};
    app->settings.output_device = "Card";
    app->project.tempo_bpm = 120.0f;  // a beat is half a second
    // At half a second a beat, the loop from beat 4 to beat 8 runs from second 2 to second 4.
    app->live.loop_start_beat = 4.0f;
    app->live.loop_end_beat = 8.0f;
    set_song_playing(*app, true);
    ASSERT_TRUE(start_playback(*app, true).ok());
    ASSERT_EQ(devices->streams.back()->request.sample_rate, 44100u);

    show_tab("Audio");
    choose("##sample_rate", 2);
    ASSERT_EQ(app->settings.sample_rate, 96000u);

    sync_transport_frame(*app, 1.0);
    // Two seconds at the stream's 44100 are 88200 samples, and four are 176400. With the newly
    // chosen 96000 the loop would start at 192000, far behind the music being heard.
    EXPECT_EQ(app->engine->loop_start_samples.load(), 88200u);
    EXPECT_EQ(app->engine->loop_end_samples.load(), 176400u);
    seek_to_beat(*app, 2.0f);
    EXPECT_EQ(app->engine->playhead_samples.load(), 44100u);
    // 66150 samples are 1.5 seconds at 44100, which is beat 3. Read at 96000 they would be only
    // about beat 1.4.
    app->engine->playhead_samples.store(66150);  // the output played on to beat 3
    sync_transport_frame(*app, 2.0);
    EXPECT_NEAR(app->cursor_beat, 3.0f, 1e-3f);

    // Paused and played again: the stream opens at the new rate, and the
    // playhead is the same beat at that rate.
    pause_playback(*app);
    ASSERT_TRUE(start_playback(*app, false).ok());
    EXPECT_EQ(devices->streams.back()->request.sample_rate, 96000u);
    // Beat 3 is still 1.5 seconds, now 144000 samples at 96000. Keeping the old 66150 would have
    // made the song jump back.
    EXPECT_EQ(app->engine->playhead_samples.load(), 144000u);
    sync_transport_frame(*app, 3.0);
    EXPECT_EQ(app->engine->loop_start_samples.load(), 192000u);
    seek_to_beat(*app, 1.0f);
    EXPECT_EQ(app->engine->playhead_samples.load(), 48000u);
    // Ends the running stream before the fixture takes the application and the devices down.
    stop_playback(*app);
}

// A width × height opaque PNG.
void write_png(const fs::path& path, int width, int height) {
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 200);
    // stbi_write_png returns 0 on failure. The last argument is the length of a row in bytes, four
    // for each pixel.
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

TEST_F(SettingsWindow, WallpaperIsChosenClearedOrLeftAlone) {
    show_tab("Theme");
    app->status_text = "Ready";

    picker->queue(std::nullopt);  // cancelled
    press({"Choose PNG"});
    // A cancelled picker changes neither the path nor the status text, and the dialog has still
    // been asked exactly once.
    EXPECT_EQ(app->settings.wallpaper_path, "");
    EXPECT_EQ(app->status_text, "Ready");
    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].filter_name, "PNG");
    EXPECT_EQ(picker->questions()[0].extensions, std::vector<std::string>{"png"});

    const fs::path png = temp.path() / "wall.png";
    write_png(png, 4, 4);
    // Set to zero so that the count checked below can only come from choosing the picture.
    app->window.repaint_countdown = 0;
    picker->queue(png.string());
    press({"Choose PNG"});
    EXPECT_EQ(app->settings.wallpaper_path, png.string());
    EXPECT_EQ(app->status_text, "Wallpaper updated");
    EXPECT_TRUE(app->textures.wallpaper_texture.has_value());
    EXPECT_GE(app->window.repaint_countdown, 11);  // the frame drawn since counted one down

    const fs::path broken = temp.path() / "broken.png";
    std::ofstream(broken) << "not a picture";
    picker->queue(broken.string());
    press({"Choose PNG"});
    // The unreadable file's path is kept in the settings, but the texture of the earlier picture
    // is dropped, so the old wallpaper does not stay on screen under a new name.
    EXPECT_EQ(app->settings.wallpaper_path, broken.string());
    EXPECT_EQ(app->status_text, "The picture is not a PNG file");
    EXPECT_FALSE(app->textures.wallpaper_texture.has_value());

    press({"Clear Wallpaper"});
    EXPECT_EQ(app->settings.wallpaper_path, "");
    EXPECT_EQ(app->status_text, "Wallpaper cleared");
    EXPECT_EQ(wallpaper_file_caption(app->settings.wallpaper_path), "None");
    // A path of blanks counts as no wallpaper, just like an empty one.
    EXPECT_EQ(wallpaper_file_caption("  "), "None");
}

// 16384 x 16384 in a file of some 150 KB: decoded, a gigabyte of pixels.
TEST_F(SettingsWindow, AWallpaperOfTooManyPixelsIsRefusedWithItsSize) {
    show_tab("Theme");
    const fs::path huge = temp.path() / "huge.png";
    const std::vector<std::uint8_t> bytes = testing::black_bilevel_png(16384, 16384);
    // Under one mebibyte on disk, so the refusal must come from the picture's dimensions. Its
    // 268435456 pixels are four times the 67108864 allowed.
    ASSERT_LT(bytes.size(), 1u << 20);
    std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    picker->queue(huge.string());
    press({"Choose PNG"});
    EXPECT_EQ(app->settings.wallpaper_path, huge.string());
    EXPECT_EQ(app->status_text,
              "The picture is 16384 x 16384 pixels; a wallpaper may have at most 67108864 pixels (8192 x 8192)");
    EXPECT_FALSE(app->textures.wallpaper_texture.has_value());
}

TEST_F(SettingsWindow, ThemeChangedWithoutSavingIsSavedByTheNextSettingsWrite) {
    show_tab("Theme");
    choose("##theme_scheme", 1);
    app->settings_window.show_settings = false;
    frame();
    // Closing the window neither saves the choice nor takes it back: the file keeps the old theme
    // while the application holds the new one.
    EXPECT_EQ(saved_settings().theme, "Black");
    // Recording a recent project writes the whole record.
    add_recent_project(*app, (temp.path() / "song").string());
    EXPECT_EQ(saved_settings().theme, "Dark");
}

// The Devices page: entries are added, configured and removed in the list
// window inside the page.
class DevicesSettingsPage : public SettingsWindow {
protected:
    // Runs after the base fixture has drawn its first frame. The lists are emptied so that added
    // entries start at index 0 and no port set earlier counts as a configured input.
    DevicesSettingsPage() {
        app->settings.midi_devices.clear();
        app->settings.midi_input.clear();
        show_tab("Devices");
    }
    // The list is a child window with ids of its own, so a path into it starts there and not at
    // "Settings". The first part is the entry's index.
    ImGuiID in_list(const std::vector<IdPart>& path) {
        return testing::item_id(testing::find_window("Settings", "device_list"), path);
    }
};

TEST_F(DevicesSettingsPage, EntriesAreAddedConfiguredAndRemoved) {
    press({"Add Keyboard"});
    press({"Add APC"});
    press({"Add Generic"});
    ASSERT_EQ(app->settings.midi_devices.size(), 3u);
    // The number in a name is the entry's place in the list when it is added, counted across all
    // profiles: the APC comes second and so is "APC 2".
    EXPECT_EQ(app->settings.midi_devices[1].name, "APC 2");
    EXPECT_EQ(app->settings.midi_devices[1].profile, MidiDeviceProfile::Apc);

    choose(in_list({0, "##device_profile"}), 1);
    choose(in_list({0, "##device_channel"}), 16);
    // Entry 0 of a port list is "None", so entry 1 is the first real port, at(0) of the names.
    choose(in_list({1, "##device_input"}), 1);
    press(in_list({1, "Enabled"}));
    EXPECT_EQ(app->settings.midi_devices[0].profile, MidiDeviceProfile::Launchpad);
    EXPECT_EQ(app->settings.midi_devices[0].midi_channel, 16);
    EXPECT_EQ(app->settings.midi_devices[1].input_port, midi_input_port_names(*app).at(0));
    EXPECT_FALSE(app->settings.midi_devices[1].enabled);

    choose(in_list({1, "##device_output"}), 1);
    EXPECT_EQ(app->settings.midi_devices[1].output_port, midi_output_port_names(*app).at(0));
    choose(in_list({1, "##device_input"}), 0);  // "None" empties the port
    EXPECT_EQ(app->settings.midi_devices[1].input_port, "");

    press(in_list({0, "Remove"}));
    // The later entries move up, so the APC now has index 0. It keeps its name; entries are not
    // renumbered.
    ASSERT_EQ(app->settings.midi_devices.size(), 2u);
    EXPECT_EQ(app->settings.midi_devices[0].name, "APC 2");
    press({"Add Keyboard"});
    // Two entries were left, so the new one is third and is named "Keyboard 3", although "Keyboard
    // 1" has become free.
    EXPECT_EQ(app->settings.midi_devices.back().name, "Keyboard 3");

    press_save();
    EXPECT_EQ(saved_settings().midi_devices, app->settings.midi_devices);
}

TEST_F(DevicesSettingsPage, ReconnectWithoutUsableEntriesSaysWhy) {
    // One entry is present but no port has been chosen for it. The message shows that an entry
    // alone does not count as a configured input.
    press({"Add Keyboard"});
    press({"Reconnect MIDI Now"});
    EXPECT_EQ(app->status_text, "MIDI reconnect failed: No MIDI input devices configured");
}

}  // namespace
}  // namespace velmora
