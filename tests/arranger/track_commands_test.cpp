// Track commands on a sandboxed application: the track list, the engine's
// per-track handles and every track index held elsewhere change together,
// and the engine is in step after each command.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/model/note_flattening.h"
#include "app/shell/dialog_commands.h"
#include "support/recording_plugin.h"
#include "support/sandboxed_app.h"
#include "support/stand_in_editor.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_mix_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/track_key_commands.h"

namespace velmora {
namespace {

// The length is fixed at one beat, so the tests vary just the start and the key.
PianoRollNote note_at(float start, std::uint8_t key) { return new_piano_roll_note(start, 1.0f, key, 100); }

// Fields not set here keep their defaults. Expected routes are built through this helper too, so
// comparing whole links comes down to the two track indexes.
NodeRouteLink route(std::size_t from, std::size_t to) {
    NodeRouteLink link;
    link.from_track = from;
    link.to_track = to;
    link.enabled = true;
    return link;
}

// Fixture for the track commands. A test calls use_tracks to get a known, clean, synced project,
// runs a command, then compares names() and calls expect_engine_in_step(). Tracks are identified
// by name because their indexes are what the commands change.
class TrackCommands : public testing::SandboxedApp {
protected:
    // Tracks named by the letters, each with one MIDI clip (ids 1, 2, ...)
    // holding one note; in step with the engine, the second one selected,
    // nothing changed yet.
    void use_tracks(const std::string& names) {
        app.project.tracks.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            Track track;
            track.name = std::string(1, names[i]);
            // Levels differ from track to track (0.1, 0.2, 0.3 and so on), so a mix setting left
            // at the wrong index shows up as a mismatch.
            track.level = 0.1f * static_cast<float>(i + 1);
            // Clip id, track index and key all derive from the position: for "ABCD", B gets clip 2
            // on track 1 with key 61. Distinct keys let the engine check notice notes that stayed
            // behind when their track moved.
            track.clips = {new_midi_clip(i + 1, i, 0.0f, 4.0f, "clip", {note_at(0.0f, static_cast<std::uint8_t>(60 + i))})};
            app.project.tracks.push_back(track);
        }
        app.project.node_routes.clear();
        // A sync with an unchanged track count keeps the existing handles. Clearing them first
        // forces fresh ones, so nothing from an earlier setup in the same test survives.
        app.track_runtimes.clear();
        sync_tracks_to_engine(app);
        // With a single track the selection falls back to index 0. The string must hold at least
        // one letter, since the subtraction is unsigned and would wrap for an empty one.
        app.selected_track = std::min<std::size_t>(1, names.size() - 1);
        // This comes last so that a dirty project afterwards can be put down to the command under
        // test and not to the setup.
        mark_clean(app);
    }

    std::string names() const {
        std::string all;
        // Comparing addresses with the last element leaves out the final comma, giving "A,B,C".
        for (const Track& track : app.project.tracks) all += track.name + (&track == &app.project.tracks.back() ? "" : ",");
        return all;
    }

    std::optional<std::size_t> index_of(const std::string& name) const {
        // The first match wins, so tests that look tracks up by name need distinct names.
        for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
            if (app.project.tracks[i].name == name) return i;
        }
        return std::nullopt;
    }

    // The engine hears the tracks as they now stand.
    void expect_engine_in_step() {
        // The size checks are fatal because the loop below indexes the handles and the mix by
        // track. A fatal failure leaves this helper only; the calling test carries on.
        ASSERT_EQ(app.track_runtimes.size(), app.project.tracks.size());
        const std::vector<TrackMixSettings> mix = app.engine->track_mix_settings.get();
        ASSERT_EQ(mix.size(), app.project.tracks.size());
        for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
            const Track& track = app.project.tracks[t];
            EXPECT_EQ(mix[t].level, track.level) << track.name;
            // The flattened list is derived from the clips, so it is recomputed here. The next
            // check then compares the handle's copy with it, which covers both steps from clip to
            // engine.
            EXPECT_EQ(track.midi_notes, flatten_track_notes(track)) << track.name;
            EXPECT_EQ(*app.track_runtimes[t].state->notes.get(), track.midi_notes) << track.name;
            for (const Clip& clip : track.clips) EXPECT_EQ(clip.track, t) << track.name;
        }
        EXPECT_EQ(app.engine->meter_slots.get().size(), app.project.tracks.size());
        EXPECT_EQ(app.engine->routes.get(), app.project.node_routes);
        // Live MIDI follows the selected track, not active_track. With no selection the engine
        // holds kNoTrack in place of an index.
        EXPECT_EQ(app.engine->midi_target_track.load(), app.selected_track.value_or(kNoTrack));
    }
};

// ---- references held elsewhere follow their tracks ----

// Every kind of reference, each aimed at a track by name; after a command
// each names the same track at its new index, or is gone with it.
struct HeldReferences {
    // The names are spread so that commands hit different references. Removing B takes the active
    // track, recording, editor window and launched clip with it, while the lane on C and the learn
    // request on D must shift down by one.
    std::string active = "B";
    std::vector<std::string> expanded = {"B", "C"};
    std::string lane_track = "C";
    std::string learn_track = "D";
    std::string recording_track = "B";
    // The explicit editor target and the open window name different tracks, so a command can
    // remove the window's track while the target's track survives.
    std::string editor_target_track = "D";
    std::string editor_window_track = "B";
    std::string drag_source = "C";
    std::string rename_clip_track = "D";
    std::string menu_track = "C";
    // The track whose clip plays from the performance view.
    std::string launched_track = "B";
    // (from, to) by name.
    std::vector<std::pair<std::string, std::string>> routes = {{"A", "B"}, {"C", "D"}, {"D", "A"}};
};

// One command run on tracks A to D with B selected, and the state expected afterwards. The command
// may change the selection first. Tracks are given by name, so a case needs no index arithmetic
// beyond selected_after.
struct ListCommandCase {
    std::string name;
    std::function<void(DawApp&)> command;
    std::string names_after;
    std::optional<std::size_t> selected_after;
    std::string status_after;
    // The track live input plays afterwards, by name.
    std::string active_after = "B";
};

// Without this, GoogleTest would print the case as raw bytes, since it has no printer for the
// struct.
void PrintTo(const ListCommandCase& c, std::ostream* os) { *os << c.name; }

// Plants every reference from HeldReferences by index, then, after the command, looks the same
// names up again and compares. The expected values come from the new track order, so one check
// serves moves, insertions and removals alike.
class TrackListCommand : public TrackCommands, public ::testing::WithParamInterface<ListCommandCase> {
protected:
    void hold_references(const HeldReferences& held) {
        // The optional is dereferenced unchecked, so every name in HeldReferences must exist in
        // the project when the references are planted.
        const auto at = [&](const std::string& name) { return *index_of(name); };
        app.active_track = at(held.active);
        for (const std::string& name : held.expanded) app.expanded_tracks.insert(at(name));
        // The second value, like the 9 in the learn target and the 1 in the effect target, is not
        // a track index. It must come through the command unchanged while the index beside it is
        // remapped.
        app.selected_automation_lane = std::pair{at(held.lane_track), std::size_t{2}};
        *app.engine->midi_learn_request.lock() = MidiLearnTarget{at(held.learn_track), 9};
        app.engine->recording_state.lock()->track = at(held.recording_track);
        app.plugin_editors.plugin_editor_target = PluginEditorTarget::effect(at(held.editor_target_track), 1);
        testing::open_stand_in_editor(app, PluginEditorTarget::instrument(at(held.editor_window_track)));
        app.plugin_editors.plugin_ui_open = true;
        app.arranger_input.track_drag_source = at(held.drag_source);
        // Clip 4 is D's clip, because use_tracks numbers clips from 1 in track order. Aiming the
        // rename at another track means changing this id as well.
        begin_clip_rename(app, at(held.rename_clip_track), 4);
        // The menu holds a key rather than an index, so the later check has to resolve it through
        // track_menu_track().
        app.arranger_input.track_menu_track_key = track_key(app, at(held.menu_track));
        for (const auto& [from, to] : held.routes) app.project.node_routes.push_back(route(at(from), at(to)));
        // The routes were added straight to the project, so the engine needs this sync to know
        // them before the command runs.
        sync_tracks_to_engine(app);
        launch_clip_of(at(held.launched_track));
    }

    // The track's clip launched, as the performance view would.
    void launch_clip_of(std::size_t track) {
        PerformanceSlot slot;
        slot.clip = app.project.tracks[track].clips.at(0);
        slot.track = track;
        app.engine->performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
            // The list has one entry per track, and entries without a launched clip stay null.
            slots.resize(app.project.tracks.size());
            // The slot is shared as const and carries its own track index. When the track moves, a
            // replacement slot with the new index is needed, as this one cannot be edited in
            // place.
            slots[track] = std::make_shared<const PerformanceSlot>(slot);
        });
    }

    // The index the named track has now; none when it is gone.
    std::optional<std::size_t> now(const std::string& name) const { return index_of(name); }

    // The active track is passed separately because adding a track makes the new one active,
    // whereas the other references keep their old tracks.
    void expect_references_followed(const HeldReferences& held, const std::string& active_after) {
        // If the track is gone, the lookup gives an empty optional, so active_track must be empty
        // too and not point at the neighbour that took its index.
        EXPECT_EQ(app.active_track, now(active_after));
        std::set<std::size_t> expanded;
        for (const std::string& name : held.expanded) {
            if (now(name)) expanded.insert(*now(name));
        }
        EXPECT_EQ(app.expanded_tracks, expanded);
        // After B is removed, C moves from index 2 to 1, so the pair {2, 2} must become {1, 2}:
        // the track changes and the lane stays.
        EXPECT_EQ(app.selected_automation_lane,
                  now(held.lane_track) ? std::optional(std::pair{*now(held.lane_track), std::size_t{2}}) : std::nullopt);
        const std::optional<MidiLearnTarget> learn = *app.engine->midi_learn_request.lock();
        EXPECT_EQ(learn, now(held.learn_track) ? std::optional(MidiLearnTarget{*now(held.learn_track), 9}) : std::nullopt);
        // The recording state stores a plain index, so a removed track is marked by kNoTrack
        // rather than by an empty optional.
        EXPECT_EQ(app.engine->recording_state.lock()->track, now(held.recording_track).value_or(kNoTrack));
        // Closing an editor whose track went clears the explicit target too.
        EXPECT_EQ(app.plugin_editors.plugin_editor_target,
                  now(held.editor_target_track) && now(held.editor_window_track)
                      ? std::optional(PluginEditorTarget::effect(*now(held.editor_target_track), 1))
                      : std::nullopt);
        if (now(held.editor_window_track)) {
            ASSERT_TRUE(app.plugin_editors.plugin_editor_window);
            EXPECT_EQ(app.plugin_editors.plugin_editor_window->target,
                      PluginEditorTarget::instrument(*now(held.editor_window_track)));
            EXPECT_TRUE(app.plugin_editors.plugin_ui_open);
        } else {
            EXPECT_FALSE(app.plugin_editors.plugin_editor_window);
            EXPECT_FALSE(app.plugin_editors.plugin_ui_open);
        }
        EXPECT_EQ(app.arranger_input.track_drag_source, now(held.drag_source));
        // The rename dialog still renames clip 4 of its track, or closed with it.
        if (now(held.rename_clip_track)) {
            EXPECT_TRUE(app.rename.show_rename_clip);
            // Applying the rename shows where the dialog really points: the new name has to land
            // on the clip of the track at its current index. This edits the project, so checks of
            // the command's own effects belong before this helper.
            app.rename.rename_clip_text = "Renamed";
            apply_clip_rename(app);
            EXPECT_EQ(app.project.tracks[*now(held.rename_clip_track)].clips.at(0).name, "Renamed");
        } else {
            EXPECT_FALSE(app.rename.rename_clip_target);
            EXPECT_FALSE(app.rename.show_rename_clip);
        }
        EXPECT_EQ(track_menu_track(app), now(held.menu_track));
        // The launched clip goes on playing on its track, wherever that went.
        const std::vector<SharedPerformanceSlot> slots = *app.engine->performance_slots->lock();
        ASSERT_EQ(slots.size(), app.project.tracks.size());
        for (std::size_t t = 0; t < slots.size(); ++t) {
            // An empty optional differs from every index, so when the launched track is gone this
            // branch is taken for all slots and each must be null. Otherwise just the slot at the
            // track's new index may be filled.
            if (now(held.launched_track) != t) {
                EXPECT_FALSE(slots[t]) << t;
                continue;
            }
            ASSERT_TRUE(slots[t]);
            EXPECT_EQ(slots[t]->clip.id, app.project.tracks[t].clips.at(0).id);
            EXPECT_EQ(slots[t]->track, t);
        }
        // A route survives only if both ends do, and survivors keep their order. Removing A drops
        // A to B and D to A, leaving C to D, now from index 1 to 2.
        std::vector<NodeRouteLink> routes;
        for (const auto& [from, to] : held.routes) {
            if (now(from) && now(to)) routes.push_back(route(*now(from), *now(to)));
        }
        EXPECT_EQ(app.project.node_routes, routes);
    }
};

TEST_P(TrackListCommand, ReferencesAndEngineHandlesFollowTheirTracks) {
    const ListCommandCase& c = GetParam();
    use_tracks("ABCD");
    const HeldReferences held;
    hold_references(held);
    // Each track's engine handle, by name: it moves with its track.
    std::map<std::string, std::shared_ptr<TrackEngineState>> handles;
    // The handles are recorded before the command runs. Comparing the pointers later proves that
    // the state moved along with its track, where equal contents could also come from a rebuilt
    // handle.
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) handles[app.project.tracks[t].name] = app.track_runtimes[t].state;

    c.command(app);

    EXPECT_EQ(names(), c.names_after);
    EXPECT_EQ(app.selected_track, c.selected_after);
    EXPECT_EQ(app.status_text, c.status_after);
    // The dirty mark is read before the reference checks, because those apply a rename of their
    // own.
    EXPECT_TRUE(app.dirty);
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        const auto found = handles.find(app.project.tracks[t].name);
        // Tracks made by the command, such as "B Copy" or "Track 5", had no handle before and are
        // skipped here.
        if (found != handles.end()) {
            EXPECT_EQ(app.track_runtimes[t].state, found->second) << app.project.tracks[t].name;
        }
    }
    expect_references_followed(held, c.active_after);
    expect_engine_in_step();
}

// The target of a move is the index in the finished list: moving A from 0 to 2 gives B,C,A,D, and
// the selected B slides from 1 to 0. Removal selects the track before the removed one, or index 0
// when the first went. Copies and clones are inserted right after their source and become
// selected, here at index 2. Moves leave the status text alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, TrackListCommand,
    ::testing::Values(
        ListCommandCase{"MoveFirstToThird", [](DawApp& a) { move_track(a, 0, 2); }, "B,C,A,D", 0, "Ready"},
        ListCommandCase{"MoveLastToFirst", [](DawApp& a) { move_track(a, 3, 0); }, "D,A,B,C", 2, "Ready"},
        ListCommandCase{"MoveSelectedDown", [](DawApp& a) { move_track(a, 1, 2); }, "A,C,B,D", 2, "Ready"},
        ListCommandCase{"RemoveSelectedSecond", [](DawApp& a) { remove_selected_track(a); }, "A,C,D", 0,
                        "Track removed"},
        ListCommandCase{"RemoveFirst",
                        [](DawApp& a) {
                            a.selected_track = 0;
                            remove_selected_track(a);
                        },
                        "B,C,D", 0, "Track removed"},
        ListCommandCase{"RemoveLast",
                        [](DawApp& a) {
                            // Index 3 no longer exists after this removal, so the selection must
                            // step back to 2.
                            a.selected_track = 3;
                            remove_selected_track(a);
                        },
                        "A,B,C", 2, "Track removed"},
        ListCommandCase{"DuplicateSecond", [](DawApp& a) { duplicate_selected_track(a); }, "A,B,B Copy,C,D", 2,
                        "Track duplicated"},
        ListCommandCase{"CloneSecond", [](DawApp& a) { clone_selected_track(a); }, "A,B,B Clone,C,D", 2,
                        "Track cloned"},
        ListCommandCase{"Add", [](DawApp& a) { add_track(a); }, "A,B,C,D,Track 5", 4, "Track added", "Track 5"}),
    [](const ::testing::TestParamInfo<ListCommandCase>& info) { return info.param.name; });

// ---- the commands' own rules ----

TEST_F(TrackCommands, AddedTrackIsEmptyAndNumberedByTheCount) {
    use_tracks("ABCD");
    // The name comes from the track count, 4 + 1, and is not checked against names in use, so the
    // project ends up with two tracks called "Track 5".
    app.project.tracks[0].name = "Track 5";

    add_track(app);

    ASSERT_EQ(app.project.tracks.size(), 5u);
    const Track& added = app.project.tracks[4];
    EXPECT_EQ(added.name, "Track 5");
    EXPECT_EQ(added.level, 0.8f);
    EXPECT_FALSE(added.muted);
    EXPECT_FALSE(added.solo);
    EXPECT_TRUE(added.clips.empty());
    EXPECT_FALSE(added.instrument_path);
    EXPECT_TRUE(added.effects.empty());
    EXPECT_TRUE(added.automation_lanes.empty());
    // The new track also becomes the one that live input plays.
    EXPECT_EQ(app.active_track, 4u);
}

TEST_F(TrackCommands, RemovingTheOnlyTrackOrNoneSelectedChangesNothing) {
    use_tracks("A");
    app.selected_track = 0;
    remove_selected_track(app);
    EXPECT_EQ(names(), "A");
    EXPECT_EQ(app.status_text, "At least one track required");
    EXPECT_FALSE(app.dirty);

    use_tracks("AB");
    // The refusal above left its message in the status, so the text is reset to show that the next
    // commands write none.
    app.status_text = "Ready";
    // An index past the end must be treated like no selection: the commands return silently,
    // unlike the refusal to remove the only track, which reports a reason.
    for (std::optional<std::size_t> selection : {std::optional<std::size_t>(), std::optional<std::size_t>(7)}) {
        app.selected_track = selection;
        remove_selected_track(app);
        duplicate_selected_track(app);
        clone_selected_track(app);
        begin_rename_track(app);
        EXPECT_EQ(names(), "A,B");
        EXPECT_FALSE(app.dirty);
        EXPECT_FALSE(app.rename.show_rename_track);
        EXPECT_EQ(app.status_text, "Ready");
    }
}

TEST_F(TrackCommands, RemovedTracksInstancesAreRetiredNotUnloadedUnderTheCallback) {
    use_tracks("ABC");
    app.track_runtimes[1].instrument = testing::recording_instance(journal, "synth").shared;
    // The second effect slot is empty. Retirement must pass over it, which is why two retired
    // instances are expected and not three.
    app.track_runtimes[1].effects = {testing::recording_instance(journal, "fx").shared, std::nullopt};
    app.track_runtimes[2].instrument = testing::recording_instance(journal, "kept").shared;
    app.engine->callbacks_running.store(1);  // an output callback is processing

    remove_selected_track(app);

    EXPECT_TRUE(journal->empty());  // nothing prepared or released under the callback
    EXPECT_EQ(app.retired_plugins.size(), 2u);
    ASSERT_TRUE(app.track_runtimes[1].instrument);  // C's instrument moved with it

    // Retired instances are unloaded once no callback is running, so the counter has to return to
    // zero before the retirements are finished. The journal then lists the instrument before the
    // effect, and C's "kept" is absent.
    app.engine->callbacks_running.store(0);
    finish_live_retirements(app);
    EXPECT_EQ(*journal, (std::vector<std::string>{"unload synth", "unload fx"}));
}

TEST_F(TrackCommands, DuplicateGivesEveryClipANewIdAndKeepsItsLink) {
    use_tracks("ABC");
    Track& lead = app.project.tracks[1];
    lead.name = "Lead";
    // The ids are deliberately out of order, so numbering from the last clip or by position would
    // give different results from the ones expected below.
    lead.clips = {new_midi_clip(4, 1, 0.0f, 2.0f, "one", {note_at(0.0f, 40)}),
                  new_midi_clip(2, 1, 4.0f, 2.0f, "two", {note_at(4.0f, 41)}),
                  new_midi_clip(7, 1, 8.0f, 2.0f, "three", {})};
    lead.clips[0].link_id = 3;
    // The highest id in the project now sits on another track. New ids must start above it, at 11,
    // or they could collide with clips outside the duplicated track.
    app.project.tracks[2].clips[0].id = 10;
    // Flattens the new clips into midi_notes, so the later comparison of the copy's notes with the
    // source's has real notes to compare.
    sync_tracks_to_engine(app);

    duplicate_selected_track(app);

    // Tracks are fetched by index again from here on, because inserting the copy can reallocate
    // the vector and leave the earlier reference dangling.
    const Track& copy = app.project.tracks[2];
    EXPECT_EQ(copy.name, "Lead Copy");
    ASSERT_EQ(copy.clips.size(), 3u);
    const std::vector<std::string> clip_names = {"one", "two", "three"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.clips[i].id, 11 + i);
        EXPECT_EQ(copy.clips[i].track, 2u);
        EXPECT_EQ(copy.clips[i].name, clip_names[i]);
        // The link id is carried over as it is, 3 on the first clip, even though the clip's own id
        // is new.
        EXPECT_EQ(copy.clips[i].link_id, app.project.tracks[1].clips[i].link_id);
    }
    EXPECT_EQ(copy.midi_notes, app.project.tracks[1].midi_notes);
    EXPECT_EQ(app.project.tracks[3].clips[0].track, 3u);  // the track after the copy moved down

    duplicate_selected_track(app);
    // The first duplicate left its copy selected at index 2, so the second command copies that
    // copy and puts the result at index 3.
    EXPECT_EQ(app.project.tracks[3].name, "Lead Copy Copy");
}

TEST_F(TrackCommands, CloneKeepsTheSoundButPlaysNoneOfTheSourcesNotes) {
    use_tracks("AB");
    Track& source = app.project.tracks[1];
    source.instrument_path = "native:quillsynth";
    source.effects = {EffectSlot{}};
    source.instrument_params = {StoredParam{}};
    source.plugin_state_component = std::vector<std::uint8_t>{1, 2, 3};
    sync_tracks_to_engine(app);
    // Makes sure the source has notes to begin with, since the empty lists expected of the clone
    // would otherwise prove nothing.
    ASSERT_FALSE(app.project.tracks[1].midi_notes.empty());

    clone_selected_track(app);

    const Track& clone = app.project.tracks[2];
    const Track& original = app.project.tracks[1];
    EXPECT_EQ(clone.name, "B Clone");
    EXPECT_TRUE(clone.clips.empty());
    EXPECT_EQ(clone.instrument_path, original.instrument_path);
    EXPECT_EQ(clone.effects, original.effects);
    EXPECT_EQ(clone.instrument_params, original.instrument_params);
    EXPECT_EQ(clone.plugin_state_component, original.plugin_state_component);
    EXPECT_EQ(clone.quillsynth, original.quillsynth);
    EXPECT_TRUE(clone.midi_notes.empty());
    // The handle is checked apart from the track, because notes left in the engine would still
    // sound although the clone has no clips.
    EXPECT_TRUE(app.track_runtimes[2].state->notes.get()->empty());
}

TEST_F(TrackCommands, MoveOntoItselfOrPastTheEndChangesNothing) {
    use_tracks("ABCD");
    // Valid indexes run from 0 to 3, so 4 is refused as a source and also as a target: the target
    // names an existing position, not a gap after the last track.
    for (const auto& [from, to] : std::vector<std::pair<std::size_t, std::size_t>>{{2, 2}, {4, 0}, {0, 4}}) {
        move_track(app, from, to);
        EXPECT_EQ(names(), "A,B,C,D") << from << " to " << to;
        EXPECT_FALSE(app.dirty);
    }
}

TEST_F(TrackCommands, RenameStartsWithTheSelectedTracksNameAndChangesNothing) {
    use_tracks("AB");
    begin_rename_track(app);
    EXPECT_TRUE(app.rename.show_rename_track);
    EXPECT_EQ(app.rename.rename_track_text, "B");
    EXPECT_FALSE(app.dirty);
}

// ---- Solo and Mute from the track header ----

struct MixFlagCase {
    // A case sets the solo flags of three tracks, runs the command and gives the flags expected
    // for each track in order. Mute has no starting list because the tracks start unmuted.
    std::string name;
    std::vector<bool> solo_before;
    std::function<void(DawApp&)> command;
    std::vector<bool> solo_after;
    std::vector<bool> muted_after;
};

void PrintTo(const MixFlagCase& c, std::ostream* os) { *os << c.name; }

class TrackMixFlag : public TrackCommands, public ::testing::WithParamInterface<MixFlagCase> {};

TEST_P(TrackMixFlag, ChangesTheFlagsMarksTheProjectAndReachesTheEngine) {
    const MixFlagCase& c = GetParam();
    use_tracks("ABC");
    // The flags are written without a sync, so the engine still has the old ones. The command has
    // to publish all tracks, not just the one it toggles.
    for (std::size_t t = 0; t < 3; ++t) app.project.tracks[t].solo = c.solo_before[t];

    c.command(app);

    const std::vector<TrackMixSettings> engine_mix = app.engine->track_mix_settings.get();
    ASSERT_EQ(engine_mix.size(), 3u);
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(app.project.tracks[t].solo, c.solo_after[t]) << t;
        EXPECT_EQ(app.project.tracks[t].muted, c.muted_after[t]) << t;
        EXPECT_EQ(engine_mix[t].solo, c.solo_after[t]) << t;
        EXPECT_EQ(engine_mix[t].muted, c.muted_after[t]) << t;
    }
    EXPECT_TRUE(app.dirty);
    // Besides the dirty mark, the edit must leave a time in last_edit_time.
    EXPECT_TRUE(app.last_edit_time);
}

// Soloing track 1 clears the solos on 0 and 2, so at most one stays on. Toggling it again leaves
// none soloed. Mute is independent: track 2 flips once and ends muted, track 0 flips twice and
// ends as it began.
INSTANTIATE_TEST_SUITE_P(Header, TrackMixFlag,
                         ::testing::Values(MixFlagCase{"SoloIsExclusive",
                                                       {true, false, true},
                                                       [](DawApp& a) { toggle_track_solo(a, 1); },
                                                       {false, true, false},
                                                       {false, false, false}},
                                           MixFlagCase{"SoloAgainUnsolos",
                                                       {false, true, false},
                                                       [](DawApp& a) { toggle_track_solo(a, 1); },
                                                       {false, false, false},
                                                       {false, false, false}},
                                           MixFlagCase{"MuteFlips",
                                                       {false, false, false},
                                                       [](DawApp& a) {
                                                           toggle_track_mute(a, 2);
                                                           toggle_track_mute(a, 0);
                                                           toggle_track_mute(a, 0);
                                                       },
                                                       {false, false, false},
                                                       {false, false, true}}),
                         [](const ::testing::TestParamInfo<MixFlagCase>& info) { return info.param.name; });

TEST_F(TrackCommands, SoloOrMuteOfAMissingTrackChangesNothing) {
    use_tracks("AB");
    // With two tracks, index 2 is the first one past the end, which is where an off-by-one bounds
    // check would show.
    toggle_track_solo(app, 2);
    toggle_track_mute(app, 2);
    EXPECT_FALSE(app.dirty);
}

}  // namespace
}  // namespace velmora
