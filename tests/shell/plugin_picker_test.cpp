// The plug-in picker: its list for a search and a slot, and choosing an
// entry from the real scan of the test plug-ins, pressed in a headless
// window, stopped or while playing on the fake device layer.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/plugins/plugin_paths.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_picker_view.h"
#include "live/instrument_fixture.h"
#include "support/fake_audio_devices.h"
#include "support/headless_imgui.h"
#include "support/imgui_items.h"
#include "app/arranger/track_list_commands.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/plugin_picker_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

// Checks the picker's grouping as plain lines of text, then runs the whole path from opening it to
// a changed track. open_plugin_picker() notes the slot and fills the list if it is empty; a frame
// draws the window and may return a choice, which is applied to the project after the frame. The
// steps share app->plugin_picker, so the picker must be opened before an entry is clicked. The
// last test also pulls audio blocks to follow a plug-in chain that is replaced during playback.
PluginEntry entry(std::string name, std::string path, PluginSource source, bool instrument_only = false) {
    return PluginEntry{.path = std::move(path),
                       .format = PluginFormat::Vst3,
                       .clap_id = std::nullopt,
                       .name = std::move(name),
                       .source = source,
                       .instrument_only = instrument_only};
}

// The names listed, each group's heading first.
std::vector<std::string> listed(const std::vector<PluginEntry>& list, std::string_view search, bool instrument) {
    // Flattens the groups into lines, so that one comparison covers headings, order and contents.
    // The groups hold indices and not entries, so names must be read from the same list that was
    // passed in.
    std::vector<std::string> lines;
    for (const PluginPickerGroup& group : plugin_picker_groups(list, search, instrument)) {
        lines.emplace_back("# " + std::string(plugin_source_name(group.source)));
        for (const std::size_t i : group.entries) lines.push_back(list[i].name);
    }
    return lines;
}

TEST(PluginPickerList, GroupsBySourceFiltersBySearchAndSlot) {
    // The sources are mixed on purpose: the result has to come out as Native, Bundled, System,
    // while entries within a group keep the order they have here, Gain before Alpha and Zeta
    // before Echo.
    const std::vector<PluginEntry> list = {
        entry("Zeta Verb", "/home/u/.vst3/Zeta.vst3", PluginSource::System),
        quillsynth_plugin_entry(),
        entry("Gain (CLAP)", "synths/Gain/Gain.clap", PluginSource::Bundled),
        entry("Alpha", "synths/a/Alpha.vst3", PluginSource::Bundled),
        entry("Echo", "/usr/lib/clap/Echo.CLAP", PluginSource::System),
    };
    using Lines = std::vector<std::string>;
    struct Case {
        const char* search;
        bool instrument;
        Lines expected;
    };
    // An effect slot leaves out the sampler, so "quill" finds it for an instrument and nothing for
    // an effect. "clap" finds Echo through its upper-case file ending, and "SYNTHS/" finds both
    // bundled entries through their paths alone. A group without matches has no heading.
    const Case cases[] = {
        {"", true,
         {"# Native", "QuillSynth (Sampler)", "# Bundled", "Gain (CLAP)", "Alpha", "# System", "Zeta Verb", "Echo"}},
        {"", false, {"# Bundled", "Gain (CLAP)", "Alpha", "# System", "Zeta Verb", "Echo"}},
        // By name or path, in any case.
        {"clap", false, {"# Bundled", "Gain (CLAP)", "# System", "Echo"}},
        {"SYNTHS/", true, {"# Bundled", "Gain (CLAP)", "Alpha"}},
        {"quill", false, {}},
        {"quill", true, {"# Native", "QuillSynth (Sampler)"}},
        {"nothing like it", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.search) + (c.instrument ? " (instrument)" : " (effect)"));
        EXPECT_EQ(listed(list, c.search, c.instrument), c.expected);
    }
}

// An application working in a folder whose `synths` holds the test
// plug-ins, playing on the fake device layer, with the picker drawn in
// headless frames.
class PluginPicker : public testing::InstrumentFixture {
protected:
    // The plug-ins are installed before any test opens the picker, because opening it scans for
    // them. Both tracks start without an instrument, and their names let a test tell which one is
    // left after a removal.
    PluginPicker() {
        devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
        app->live.audio_devices = devices;
        gain_vst3 = install(VELMORA_TEST_GAIN_VST3);
        gain_clap = install(VELMORA_TEST_GAIN_CLAP);
        Track first = instrument_track(std::nullopt);
        first.name = "One";
        Track second = instrument_track(std::nullopt);
        second.name = "Two";
        use_tracks({first, second});
    }
    // Runs before this class's own members and the base's application are destroyed, so playback
    // ends while the device layer and the application both still exist.
    ~PluginPicker() override { stop_playback(*app); }

    void frame() {
        std::optional<PluginPickerChoice> choice;
        imgui.frame([&] { choice = show_plugin_picker_window(*app); });
        // Applied after the frame has ended, so the project and the picker do not change while the
        // window is still drawing from them.
        if (choice) apply_plugin_picker_choice(*app, *choice);
    }

    // The scanned entry whose path is `path`, clicked in the window.
    void click_entry(const std::string& path) {
        // The window has to be drawn once before it can be found by name and its rows given ids.
        frame();
        // Part of a path is enough, and the first entry that contains it is taken.
        const auto found = std::find_if(app->plugin_picker.plugin_list.begin(), app->plugin_picker.plugin_list.end(),
                                        [&](const PluginEntry& e) { return e.path.find(path) != std::string::npos; });
        ASSERT_NE(found, app->plugin_picker.plugin_list.end()) << path << " was not scanned";
        // A row's id uses the position in the full list, not the one within its group.
        const int index = static_cast<int>(found - app->plugin_picker.plugin_list.begin());
        // ImGui queues the activation and carries it out when the item is next drawn, so the press
        // takes effect in the frame that follows.
        ImGui::ActivateItem(testing::item_id(testing::find_window("Plugin Picker", "plugin_list"), {index, "##choice"}));
        frame();
    }

    // The first output stream that is still open, or null when nothing plays. Closed streams stay
    // in the device list, so they have to be passed over.
    std::shared_ptr<testing::FakeStream> output_stream() const {
        for (const auto& stream : devices->streams) {
            if (stream->output && !stream->closed) return stream;
        }
        return nullptr;
    }

    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    testing::HeadlessImGui imgui;
    std::string gain_vst3;
    std::string gain_clap;
};

TEST_F(PluginPicker, OpeningScansOnceAndKeepsTheSearch) {
    // Set before opening, to show that neither opening, refreshing nor closing clears it.
    app->plugin_picker.plugin_search = "gain";
    open_plugin_picker(*app, PickerTarget::Kind::Effect, 1);
    EXPECT_TRUE(app->plugin_picker.show_plugin_picker);
    ASSERT_EQ(app->plugin_picker.picker_target->track, 1u);
    EXPECT_EQ(app->plugin_picker.plugin_list, scan_plugins());
    ASSERT_GE(app->plugin_picker.plugin_list.size(), 3u);  // the sampler and both test effects

    // A list that exists stays; "Refresh" scans again.
    app->plugin_picker.plugin_list.pop_back();
    open_plugin_picker(*app, PickerTarget::Kind::Instrument, 0);
    // The shortened list serves as a mark: a second scan on opening would have brought the removed
    // entry back.
    EXPECT_EQ(app->plugin_picker.plugin_list.size(), scan_plugins().size() - 1);
    frame();
    ImGui::ActivateItem(testing::item_id("Plugin Picker", {"plugin_refresh", "##icon_text_button"}));
    frame();
    EXPECT_EQ(app->plugin_picker.plugin_list, scan_plugins());
    EXPECT_TRUE(app->plugin_picker.show_plugin_picker);

    // The close button closes it and forgets the slot; the search stays.
    app->plugin_picker.show_plugin_picker = false;
    // An empty choice with the window's flag already off is what a closing frame amounts to, and
    // applying it drops the remembered slot.
    apply_plugin_picker_choice(*app, {});
    EXPECT_FALSE(app->plugin_picker.picker_target.has_value());
    EXPECT_EQ(app->plugin_picker.plugin_search, "gain");
}

TEST_F(PluginPicker, ChosenEffectIsAppendedToTheTrack) {
    // Starts from a clean project, so the changed state checked below can come only from adding
    // the effect.
    mark_clean(*app);
    open_plugin_picker(*app, PickerTarget::Kind::Effect, 1);
    click_entry(gain_clap);

    const Track& track = app->project.tracks[1];
    ASSERT_EQ(track.effects.size(), 1u);
    EXPECT_NE(track.effects[0].path.find("VelmoraTestGain.clap"), std::string::npos);
    EXPECT_FALSE(track.effects[0].bypass);
    EXPECT_TRUE(track.effects[0].params.empty());
    EXPECT_TRUE(app->project.tracks[0].effects.empty());
    EXPECT_EQ(app->status_text, "Effect added");
    // The chain is saved data: the project counts as changed.
    EXPECT_TRUE(app->dirty);
    EXPECT_FALSE(app->plugin_picker.show_plugin_picker);
    EXPECT_FALSE(app->plugin_picker.picker_target.has_value());

    // The new chain loads when it is next asked for.
    const std::optional<SharedPluginInstance> live = resolve_effect_instance(*app, 1, 0, 2);
    EXPECT_TRUE(live.has_value());
}

TEST_F(PluginPicker, EntriesWithTheSameOutsideNameStaySeparate) {
    // A list that is not empty is kept on opening, so these two made-up entries are not replaced
    // by a scan.
    app->plugin_picker.plugin_list = {entry("Gain 100% ##x", gain_clap, PluginSource::Bundled),
                                      entry("Gain 100% ##x", gain_vst3, PluginSource::Bundled)};
    open_plugin_picker(*app, PickerTarget::Kind::Effect, 0);
    // The second of two equal names is chosen. Rows told apart by name would share one id, and the
    // CLAP entry could be taken instead.
    click_entry(gain_vst3);
    ASSERT_EQ(app->project.tracks[0].effects.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].effects[0].path, gain_vst3);
}

TEST_F(PluginPicker, ChosenInstrumentReplacesTheTracksInstrument) {
    open_plugin_picker(*app, PickerTarget::Kind::Instrument, 0);
    // The built-in sampler has a fixed identifier in place of a file path, and choosing it also
    // gives the track its sampler settings.
    click_entry("native:quillsynth");
    EXPECT_EQ(app->project.tracks[0].instrument_path, std::optional<std::string>("native:quillsynth"));
    EXPECT_TRUE(app->project.tracks[0].quillsynth.has_value());
    EXPECT_FALSE(app->plugin_picker.show_plugin_picker);
}

TEST_F(PluginPicker, ATrackThatWentWhileThePickerWasOpenGetsNothing) {
    open_plugin_picker(*app, PickerTarget::Kind::Effect, 1);
    app->selected_track = 1;
    // The slot was on index 1, which no longer exists once one track is left.
    remove_selected_track(*app);
    ASSERT_EQ(app->project.tracks.size(), 1u);

    click_entry(gain_vst3);
    EXPECT_EQ(app->status_text, "Add effect failed: the track no longer exists");
    EXPECT_TRUE(app->project.tracks[0].effects.empty());
    EXPECT_FALSE(app->plugin_picker.show_plugin_picker);

    open_plugin_picker(*app, PickerTarget::Kind::Instrument, 0);
    // The harder case: after a track is added and the first removed, index 0 exists again but
    // holds a different track. The slot has to be matched by the track itself, not by its
    // position.
    add_track(*app);
    app->selected_track = 0;
    remove_selected_track(*app);
    // Copied beforehand, to show that the track now at index 0 keeps the instrument it had.
    const std::optional<std::string> instrument = app->project.tracks[0].instrument_path;
    click_entry("native:quillsynth");
    EXPECT_EQ(app->status_text, "Change instrument failed: the track no longer exists");
    EXPECT_EQ(app->project.tracks[0].instrument_path, instrument);
}

TEST_F(PluginPicker, ATrackThatMovedKeepsItsSlot) {
    open_plugin_picker(*app, PickerTarget::Kind::Effect, 1);
    app->selected_track = 0;
    remove_selected_track(*app);  // "Two" is now the first track
    // The picker was opened for index 1 and "Two" now stands at index 0, so the effect arrives
    // only if the slot follows the track.
    click_entry(gain_vst3);
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Two");
    EXPECT_EQ(app->project.tracks[0].effects.size(), 1u);
    EXPECT_EQ(app->status_text, "Effect added");
}

TEST_F(PluginPicker, EffectAddedWhilePlayingIsBuiltAtOnceAndTheOldChainRetired) {
    // Set before the probe is loaded, so that it presents itself as an effect.
    testing::ScopedEnv probe_as_effect{"VELMORA_PROBE_KIND", "effect"};
    const std::string probe = install(VELMORA_PROBE_CLAP);
    app->project.tracks[0].effects.push_back(EffectSlot{probe, std::nullopt, false, {}, EffectListEntries{}});
    ASSERT_TRUE(start_playback(*app, true).ok());
    ASSERT_EQ(app->track_runtimes[0].effects.size(), 1u);
    ASSERT_TRUE(app->track_runtimes[0].effects[0].has_value());
    // The handle is copied because the slot in the chain is about to be replaced, and the old
    // instance must still be recognised afterwards.
    const SharedPluginInstance old_probe = *app->track_runtimes[0].effects[0];
    // Plays one block with the old chain, so the change below happens while that chain is in use.
    output_stream()->pull_block();

    open_plugin_picker(*app, PickerTarget::Kind::Effect, 0);
    click_entry(gain_vst3);

    EXPECT_EQ(app->status_text, "Effect added");
    ASSERT_EQ(app->project.tracks[0].effects.size(), 2u);
    // The running chain is read straight after the choice: both effects must have been built by
    // then, not when they are next asked for.
    const std::vector<std::optional<SharedPluginInstance>>& chain = app->track_runtimes[0].effects;
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_TRUE(chain[0].has_value() && chain[1].has_value());
    ASSERT_EQ(app->retired_plugins.size(), 1u);
    EXPECT_TRUE(same_shared_plugin(app->retired_plugins[0], old_probe));
    // The block that was running may still process the old chain: nothing
    // is stopped or deactivated under it; the next block plays the new one.
    output_stream()->pull_block();
    // The probe logs its own calls, so a count of 0 shows that the old instance was not stopped,
    // even after another block.
    EXPECT_EQ(count_of(probe_log(), "plugin.stop_processing"), 0u);

    stop_playback(*app);
    // Only the retired instance; the new chain stays live.
    EXPECT_EQ(count_of(probe_log(), "plugin.stop_processing"), 1u);
    EXPECT_EQ(count_of(probe_log(), "plugin.destroy"), 0u);  // released with the application
}

}  // namespace
}  // namespace velmora
