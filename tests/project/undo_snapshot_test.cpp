// History entries on their own: a track comes back exactly as it was, and a
// new entry shares every part that did not change with the one before it.
// Handing engine handles back to the tracks they belong to.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/project/track_runtime_pairing.h"
#include "app/project/undo_snapshot.h"
#include "support/null_plugin.h"

namespace velmora {
namespace {

using Blob = std::vector<std::uint8_t>;

PianoRollNote note(std::uint8_t key, float start) {
    return PianoRollNote{.start_beats = start, .length_beats = 1.0f, .midi_note = key};
}

// The link id differs from the clip id (clip 2 gets 102), so a snapshot that lost it or mixed up
// the two would not compare equal.
Clip clip(std::uint64_t id, float start) {
    Clip c = new_midi_clip(id, 0, start, 4.0f, "Clip " + std::to_string(id), {note(60, start)});
    c.link_id = id + 100;
    return c;
}

// A track with every kind of part filled in.
Track full_track(const std::string& name) {
    Track track;
    track.name = name;
    track.level = 0.5f;
    track.muted = true;
    track.clips = {clip(1, 0.0f), clip(2, 4.0f), clip(3, 8.0f)};
    track.midi_notes = {note(60, 0.0f), note(62, 4.0f)};
    track.instrument_path = "synths/Lead/Lead.vst3";
    track.effects = {EffectSlot{.path = "synths/Echo/Echo.clap", .clap_id = "echo", .bypass = true}};
    track.instrument_params = {{"Cutoff", 7, 0.25f}};
    // A blob of 65536 bytes, each 7. The key test replaces it on one track to tell the two tracks'
    // blobs apart.
    track.plugin_state_component = Blob(1 << 16, 7);
    // Present but empty, which is not the same as absent. The round trip has to keep the two
    // apart, and the first test also resets both blobs to cover the absent case.
    track.plugin_state_controller = Blob{};
    track.automation_lanes = {AutomationLane{.name = "Cutoff", .param_id = 7, .points = {{0.0f, 0.1f}, {4.0f, 0.9f}}}};
    track.automation_channels = {"Cutoff"};
    track.midi_cc_lanes = {MidiCcLane{.cc = 1, .points = {{2.0f, 0.5f}}}};
    track.midi_program = 5;
    return track;
}

TEST(UndoSnapshot, TrackComesBackExactlyAndIsLeftAsItWas) {
    Track with_blobs = full_track("Lead");
    Track without_blobs = full_track("Bass");
    without_blobs.plugin_state_component.reset();
    without_blobs.plugin_state_controller.reset();
    for (const Track& original : {with_blobs, without_blobs}) {
        Track track = original;
        // With a null earlier snapshot there is nothing to share, so every part is copied from the
        // track.
        const TrackSnapshot snapshot = snapshot_track(track, 9, nullptr);
        EXPECT_EQ(track, original) << original.name;
        EXPECT_EQ(track_from_snapshot(snapshot), original) << original.name;
        EXPECT_EQ(snapshot.runtime_key, 9u);
    }
}

// Several edits of one clip: each entry holds a copy of that clip only;
// the other clips, the blobs, the lanes and the settings are the very same
// parts in every entry.
TEST(UndoSnapshot, EntriesShareEveryUnchangedPart) {
    std::vector<Track> tracks = {full_track("Lead"), full_track("Bass")};
    const std::vector<std::uint64_t> keys = {11, 12};
    std::vector<std::vector<TrackSnapshot>> history;
    std::vector<TrackSnapshot> previous;
    for (int edit = 0; edit < 50; ++edit) {
        // Each entry is compared with the one just before it, so an unchanged part is handed on
        // from entry to entry. The snapshot comes before the edit: entry 0 holds the second clip
        // at beat 4, entry 1 at beat 5, and entry 49 at beat 53. The edit after the last snapshot
        // is in no entry.
        previous = snapshot_tracks(tracks, keys, previous);
        history.push_back(previous);
        tracks[0].clips[1].start_beats += 1.0f;
    }

    // These sets collect addresses, so their size is the number of separate copies. That count is
    // reliable because the history keeps every entry's parts alive, and no address can be reused
    // by a later copy.
    std::set<const void*> component_blobs, clips_1, clips_2, settings, lanes, notes;
    for (const std::vector<TrackSnapshot>& entry : history) {
        ASSERT_EQ(entry.size(), 2u);
        for (const TrackSnapshot& track : entry) {
            component_blobs.insert(track.plugin_state_component.get());
            settings.insert(track.settings.get());
            lanes.insert(track.automation_lanes.get());
            notes.insert(track.midi_notes.get());
        }
        clips_1.insert(entry[0].clips[0].get());
        clips_2.insert(entry[0].clips[1].get());
    }
    EXPECT_EQ(component_blobs.size(), 2u);  // one per track
    EXPECT_EQ(settings.size(), 2u);
    EXPECT_EQ(lanes.size(), 2u);
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(clips_1.size(), 1u);
    EXPECT_EQ(clips_2.size(), 50u);  // the edited clip: one copy per edit
    EXPECT_EQ(track_from_snapshot(history.front()[0]).clips[1].start_beats, 4.0f);
    EXPECT_EQ(track_from_snapshot(history.back()[0]).clips[1].start_beats, 4.0f + 49.0f);
}

// Each kind of change copies its own part and nothing else.
TEST(UndoSnapshot, OnlyTheChangedPartIsCopied) {
    // The copied field names the one part that must get a new address, or "nothing" when the edit
    // only reorders or drops clips.
    struct Case {
        const char* what;
        void (*edit)(Track&);
        const char* copied;
    };
    const std::vector<Case> cases{
        {"level", [](Track& t) { t.level = 0.9f; }, "settings"},
        {"notes", [](Track& t) { t.midi_notes.pop_back(); }, "notes"},
        {"lane point", [](Track& t) { t.automation_lanes[0].points[0].value = 0.3f; }, "lanes"},
        {"component", [](Track& t) { (*t.plugin_state_component)[0] = 1; }, "component"},
        {"controller", [](Track& t) { t.plugin_state_controller = Blob{1}; }, "controller"},
        {"clip moved in the list", [](Track& t) { std::swap(t.clips[0], t.clips[2]); }, "nothing"},
        {"clip removed", [](Track& t) { t.clips.erase(t.clips.begin()); }, "nothing"},
    };
    for (const Case& c : cases) {
        Track track = full_track("Lead");
        const TrackSnapshot before = snapshot_track(track, 1, nullptr);
        c.edit(track);
        const TrackSnapshot after = snapshot_track(track, 1, &before);
        const std::string copied = c.copied;
        // Comparing the shared pointers compares addresses, not contents. Each line therefore
        // checks both directions: the named part was copied, and a part not named was not.
        EXPECT_EQ(after.settings != before.settings, copied == "settings") << c.what;
        EXPECT_EQ(after.midi_notes != before.midi_notes, copied == "notes") << c.what;
        EXPECT_EQ(after.automation_lanes != before.automation_lanes, copied == "lanes") << c.what;
        EXPECT_EQ(after.plugin_state_component != before.plugin_state_component, copied == "component") << c.what;
        EXPECT_EQ(after.plugin_state_controller != before.plugin_state_controller, copied == "controller") << c.what;
        // A kept clip may stand at another position than before, so it is searched for in the
        // whole earlier list. After the first clip is removed, clips 2 and 3 stand at 0 and 1 and
        // must still be the earlier objects; comparing index by index would miss that.
        for (const std::shared_ptr<const Clip>& kept : after.clips) {
            bool shared = false;
            for (const std::shared_ptr<const Clip>& old : before.clips) shared = shared || old == kept;
            EXPECT_TRUE(shared) << c.what << ": clip " << kept->id;
        }
        EXPECT_EQ(track_from_snapshot(after), track) << c.what;
    }
}

// A track is compared with the earlier snapshot of its own handles, not with
// whatever held its position.
TEST(UndoSnapshot, TracksAreComparedByKeyNotByPosition) {
    std::vector<Track> tracks = {full_track("Lead"), full_track("Bass")};
    // The two tracks now differ in their component blob, 100 bytes against 65536, so a comparison
    // by position would find no match and make a copy.
    tracks[1].plugin_state_component = Blob(100, 3);
    const std::vector<TrackSnapshot> before = snapshot_tracks(tracks, {1, 2}, {});
    std::swap(tracks[0], tracks[1]);
    // The keys are swapped along with the tracks, so Bass, now first, still carries key 2 and is
    // compared with the earlier entry at index 1.
    const std::vector<TrackSnapshot> after = snapshot_tracks(tracks, {2, 1}, before);
    EXPECT_EQ(after[0].plugin_state_component, before[1].plugin_state_component);
    EXPECT_EQ(after[1].settings, before[0].settings);
    EXPECT_EQ(after[0].runtime_key, 2u);
}

// The key list may be shorter than the track list. The second track has no key here, yet its
// content is taken in full, and its key must not repeat the first track's 5.
TEST(UndoSnapshot, TrackWithoutKeyIsStillTaken) {
    std::vector<Track> tracks = {full_track("Lead"), full_track("Bass")};
    const std::vector<TrackSnapshot> snapshot = snapshot_tracks(tracks, {5}, {});
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].runtime_key, 5u);
    EXPECT_NE(snapshot[1].runtime_key, 5u);
    EXPECT_EQ(track_from_snapshot(snapshot[1]), tracks[1]);
}

// ---- pairing engine handles ----

// An instance that names itself in its saved state.
class Tagged final : public testing::NullPlugin {
public:
    explicit Tagged(std::uint8_t tag) : tag_(tag) {}
    // The tag is the only byte of the first blob. Tests can read it back through the shared handle
    // and so tell which instance they hold, without keeping a pointer to it.
    std::pair<StateBlob, StateBlob> save_state() override { return {{tag_}, {}}; }

private:
    std::uint8_t tag_;
};

SharedPluginInstance tagged(std::uint8_t tag) { return SharedPluginInstance(std::make_unique<Tagged>(tag)); }

// Reads the tag through the ordinary save call. The at() throws on an empty blob, so an instance
// without a tag can't pass for one with tag 0.
std::uint8_t tag_of(const SharedPluginInstance& instance) { return save_shared_plugin_state(instance).first.at(0); }

// A runtime without an instrument gives nullopt, which equals no tag, so a missing instrument
// can't be mistaken for a wrong one.
std::optional<std::uint8_t> instrument_tag(const TrackRuntime& runtime) {
    if (!runtime.instrument) return std::nullopt;
    return tag_of(*runtime.instrument);
}

// Keeps the order of the list, since the tests also check the order in which instances are
// released.
std::vector<std::uint8_t> tags(const std::vector<SharedPluginInstance>& instances) {
    std::vector<std::uint8_t> out;
    for (const SharedPluginInstance& instance : instances) out.push_back(tag_of(instance));
    return out;
}

Track plays(const std::string& instrument, std::vector<std::string> effects = {}) {
    Track track;
    track.name = instrument;
    track.instrument_path = instrument;
    for (const std::string& effect : effects) track.effects.push_back(EffectSlot{.path = effect});
    return track;
}

// The key comes from new_track_runtime, and tests read it from the result instead of choosing it.
// Instrument and effects get separate tags so that each can be followed on its own.
TrackRuntime runtime_with(std::uint8_t instrument, std::vector<std::uint8_t> effects = {}) {
    TrackRuntime runtime = new_track_runtime(Track{});
    runtime.instrument = tagged(instrument);
    for (std::uint8_t effect : effects) runtime.effects.push_back(tagged(effect));
    return runtime;
}

TEST(TrackRuntimePairing, EachTrackGetsItsOwnHandlesBackWhereverItStands) {
    const std::vector<Track> now = {plays("A"), plays("B"), plays("C")};
    std::vector<TrackRuntime> runtimes;
    // Instruments get tags 1, 2 and 3, and their single effects 11, 12 and 13, for tracks A, B and
    // C in turn.
    for (std::uint8_t tag : {1, 2, 3}) runtimes.push_back(runtime_with(tag, {std::uint8_t(tag + 10)}));
    // The keys have to be read here, because the runtimes are moved into the pairing call below.
    // Their order is C, A, B.
    const std::vector<std::uint64_t> keys = {runtimes[2].key, runtimes[0].key, runtimes[1].key};

    // C moved to the front, then B was removed; a track D came back whose
    // handles are gone.
    const std::vector<Track> restored = {plays("C"), plays("A"), plays("D")};
    // C and A keep their keys, B's is left out, and 777 belongs to no runtime in the list, so D
    // gets a new one without an instrument.
    const std::vector<std::uint64_t> restored_keys = {keys[0], keys[1], 777};
    const PairedRuntimes paired = pair_track_runtimes(std::move(runtimes), now, restored_keys, restored);

    ASSERT_EQ(paired.runtimes.size(), 3u);
    EXPECT_EQ(instrument_tag(paired.runtimes[0]), 3);
    EXPECT_EQ(instrument_tag(paired.runtimes[1]), 1);
    EXPECT_EQ(instrument_tag(paired.runtimes[2]), std::nullopt);
    EXPECT_EQ(paired.runtimes[0].key, keys[0]);
    EXPECT_EQ(paired.runtimes[2].key, 777u);  // its entries find it again
    EXPECT_EQ(paired.runtimes[0].effects.size(), 1u);
    EXPECT_EQ(tags(paired.released), (std::vector<std::uint8_t>{2, 12}));  // B's, instrument first
}

// Handles built for another plug-in than the restored track names give up
// those instances; the chain is rebuilt from the restored list when used.
TEST(TrackRuntimePairing, InstancesOfAnotherPluginAreReleased) {
    // The instrument and the effect chain are judged separately, so each case states for both
    // whether the instances stay.
    struct Case {
        const char* what;
        Track before;
        Track restored;
        bool keeps_instrument;
        bool keeps_effects;
    };
    Track clap_first = plays("Synth.clap", {"Echo.clap"});
    Track clap_named = clap_first;
    // Three variants of one track: without CLAP ids, with ids, and with another instrument id but
    // the same effect id. The file paths are equal throughout, so only the ids can make a
    // difference.
    clap_named.instrument_clap_id = "synth.one";
    clap_named.effects[0].clap_id = "echo";
    Track clap_other = clap_named;
    clap_other.instrument_clap_id = "synth.two";
    Track no_instrument = plays("X", {"E"});
    no_instrument.instrument_path.reset();
    const std::vector<Case> cases{
        {"same", plays("A", {"E"}), plays("A", {"E"}), true, true},
        {"instrument changed", plays("A", {"E"}), plays("B", {"E"}), false, true},
        {"effect changed", plays("A", {"E"}), plays("A", {"F"}), true, false},
        {"effect added", plays("A", {"E"}), plays("A", {"E", "F"}), true, false},
        {"instrument removed", plays("A", {"E"}), no_instrument, false, true},
        {"CLAP id filled in since", clap_named, clap_first, true, true},
        {"another CLAP id", clap_other, clap_named, false, true},
    };
    for (const Case& c : cases) {
        std::vector<TrackRuntime> runtimes;
        runtimes.push_back(runtime_with(1, {2}));
        const std::vector<std::uint64_t> keys = {runtimes[0].key};
        const PairedRuntimes paired = pair_track_runtimes(std::move(runtimes), {c.before}, keys, {c.restored});
        ASSERT_EQ(paired.runtimes.size(), 1u) << c.what;
        EXPECT_EQ(paired.runtimes[0].instrument.has_value(), c.keeps_instrument) << c.what;
        EXPECT_EQ(paired.runtimes[0].effects.size(), c.keeps_effects ? 1u : 0u) << c.what;
        // Builds the expected list in release order, instrument before effects. If both stay it is
        // empty, which also proves that nothing is released without need.
        std::vector<std::uint8_t> released;
        if (!c.keeps_instrument) released.push_back(1);
        if (!c.keeps_effects) released.push_back(2);
        EXPECT_EQ(tags(paired.released), released) << c.what;
    }
}

}  // namespace
}  // namespace velmora
