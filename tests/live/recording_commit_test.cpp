// What a stopped recording leaves in the project, as records alone: the
// "MIDI Rec" and "Recording" clips, recorded automation merged into lanes,
// and performance takes copied from the clips that were launched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/live/recorded_automation.h"
#include "app/live/recorded_clips.h"
#include "app/live/take_clips.h"
#include "support/effect_slots.h"

namespace velmora {
namespace {

using Points = std::vector<AutomationPoint>;

// The last argument is a fixed 100, so two notes built here from the same start, length and key
// compare equal. The tests rely on that when they check whole notes with EXPECT_EQ.
PianoRollNote note(float start, float length, std::uint8_t key = 60) {
    return new_piano_roll_note(start, length, key, 100);
}

TEST(MidiRecordClip, RunsFromTheStartToTheLastNoteEndAtLeastAQuarterBeat) {
    struct Case {
        const char* what;
        std::vector<PianoRollNote> notes;
        float length;
    };
    // Length is counted from the start passed in, beat 8, not from the first note. In the second
    // case the latest end is 8.2, only 0.2 beats in, so the 0.25 minimum applies. In the third the
    // first listed note ends last, at 11, giving 11 - 8 = 3; taking the end of the last listed
    // note, 9, would give 1.
    const Case cases[] = {
        {"one note from beat 8 to 8.5", {note(8.0f, 0.5f)}, 0.5f},
        {"notes all ending within a quarter beat", {note(8.0f, 0.05f), note(8.1f, 0.1f)}, 0.25f},
        {"the latest end, whatever the order", {note(9.0f, 2.0f), note(8.5f, 0.5f)}, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Clip clip = new_midi_record_clip(12, 3, 8.0f, c.notes);

        EXPECT_FLOAT_EQ(clip.length_beats, c.length);
        // This also requires the source length to be set: an empty optional never equals a float.
        EXPECT_EQ(clip.midi_source_beats, clip.length_beats);
        EXPECT_EQ(clip.midi_notes, c.notes);  // as played: neither sorted nor quantised
    }
    const Clip clip = new_midi_record_clip(12, 3, 8.0f, {note(8.0f, 0.5f)});
    EXPECT_EQ(clip.id, 12u);
    EXPECT_EQ(clip.track, 3u);
    EXPECT_EQ(clip.start_beats, 8.0f);
    EXPECT_TRUE(clip.is_midi);
    EXPECT_EQ(clip.name, "MIDI Rec");
    // One set field is enough to make the whole expression true, so a MIDI clip must leave the
    // link and these audio fields unset.
    EXPECT_FALSE(clip.link_id || clip.audio_path || clip.audio_source_beats || clip.audio_bpm || clip.audio_key);
}

TEST(RecordedAudioClip, LastsAsLongAsTheTakeAtTheTempoAtLeastAQuarterBeat) {
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        float tempo;
        float beats;
    };
    // Beats are frames / rate * tempo / 60. The first case is 96000 / 48000 = 2 seconds, and 2 *
    // 120 / 60 = 4 beats. The fifth lasts 60 seconds at a tempo raised from 0.5 to 1, so 1 beat;
    // without that lower limit it would be 0.5, which the quarter-beat minimum would not hide.
    const Case cases[] = {
        {96000, 48000, 120.0f, 4.0f},
        {44100, 44100, 90.0f, 1.5f},
        {4800, 48000, 120.0f, 0.25f},   // 0.2 beat is too short
        {48000, 48000, 0.0f, 0.25f},    // a tempo below 1 counts as 1: 1/60 beat
        {60 * 100, 100, 0.5f, 1.0f},
        {100, 0, 60.0f, 100.0f},        // a rate of 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.rate << " Hz, " << c.tempo << " bpm");
        EXPECT_FLOAT_EQ(recorded_audio_beats(c.frames, c.rate, c.tempo), c.beats);
    }
}

TEST(RecordedAudioClip, PlaysTheTakeFromTheAudioFolder) {
    // The file name is passed bare and the clip stores it with the "audio/" folder in front. The
    // single length of 3 beats becomes both the clip's length and its source length.
    const Clip clip = new_recorded_audio_clip(5, 1, 2.5f, 3.0f, "recording_17.wav");

    Clip expected;
    expected.id = 5;
    expected.track = 1;
    expected.start_beats = 2.5f;
    expected.length_beats = 3.0f;
    expected.name = "Recording";
    expected.audio_path = "audio/recording_17.wav";
    expected.audio_source_beats = 3.0f;
    EXPECT_EQ(clip, expected);  // every other field at its default
}

TEST(RecordedAutomation, TheRecordedSpanReplacesWhatTheLaneHeldThere) {
    Track track;
    // The recorded points span beats 4 to 6, and the replaced range reaches slightly past both
    // ends. The points at 3.99 and 6.01, 0.01 beats outside, are dropped along with the one at 5,
    // while those at 3.97 and 6.03, 0.03 beats outside, stay. A change to the tolerance must keep
    // it between those two distances.
    track.automation_lanes.push_back(
        {"Cutoff", 7, AutomationTarget::instrument(), {{1.0f, 0.1f}, {3.97f, 0.2f}, {3.99f, 0.3f}, {5.0f, 0.4f},
                                                      {6.01f, 0.5f}, {6.03f, 0.6f}, {9.0f, 0.7f}}});
    const std::vector<RecordedAutomationPoint> recorded{
        {AutomationTarget::instrument(), 7, 4.0f, 0.9f},
        {AutomationTarget::instrument(), 7, 6.0f, 0.8f},
    };

    merge_recorded_automation(track, recorded);

    ASSERT_EQ(track.automation_lanes.size(), 1u);
    EXPECT_EQ(track.automation_lanes[0].points,
              (Points{{1.0f, 0.1f}, {3.97f, 0.2f}, {4.0f, 0.9f}, {6.0f, 0.8f}, {6.03f, 0.6f}, {9.0f, 0.7f}}));
}

TEST(RecordedAutomation, PointsCloserThanTheToleranceMergeIntoTheLaterOne) {
    Track track;
    const std::vector<RecordedAutomationPoint> recorded{
        {AutomationTarget::instrument(), 7, 2.0f, 0.1f},
        {AutomationTarget::instrument(), 7, 2.01f, 0.2f},
        {AutomationTarget::instrument(), 7, 1.0f, 0.3f},  // captured later, sorted first
    };

    merge_recorded_automation(track, recorded);

    ASSERT_EQ(track.automation_lanes.size(), 1u);
    // The points at 2.0 and 2.01 collapse into one that keeps both the position and the value of
    // the later. The point at 1.0 is a full beat away, so it survives, and it comes first although
    // it was captured last.
    EXPECT_EQ(track.automation_lanes[0].points, (Points{{1.0f, 0.3f}, {2.01f, 0.2f}}));
}

TEST(RecordedAutomation, EachParameterGoesToItsOwnLaneMadeAndNamedWhenMissing) {
    Track track;
    // Parameter id 7 is used by the instrument and also by effect 0, so a lane has to be matched
    // on target and id together. Matching on the id alone would put the instrument's point into
    // "Existing".
    track.instrument_params = {{"Cutoff", 7, 0.5f}};
    track.effects = {testing::effect_slot("plugins/Echo.vst3", {{"Mix", 3, 0.2f}})};
    track.automation_lanes.push_back({"Existing", 7, AutomationTarget::effect(0), {{0.0f, 0.5f}}});
    const std::vector<RecordedAutomationPoint> recorded{
        {AutomationTarget::instrument(), 7, 1.0f, 0.1f},
        {AutomationTarget::instrument(), 8, 1.0f, 0.2f},
        {AutomationTarget::effect(0), 3, 2.0f, 0.3f},
        {AutomationTarget::effect(0), 7, 4.0f, 0.4f},
        {AutomationTarget::effect(2), 3, 2.0f, 0.6f},
    };

    merge_recorded_automation(track, recorded);

    struct Expected {
        const char* name;
        std::uint32_t param;
        AutomationTarget target;
        Points points;
    };
    // An existing lane keeps its name. A new one takes the parameter's listed name, prefixed with
    // the effect's for an effect parameter. Without a listed parameter it falls back to the id, as
    // in "Param 8", and without an effect in the slot to the slot number counted from 1, so
    // effect(2) gives "FX 3".
    const Expected expected[] = {
        {"Existing", 7, AutomationTarget::effect(0), {{0.0f, 0.5f}, {4.0f, 0.4f}}},
        {"Cutoff", 7, AutomationTarget::instrument(), {{1.0f, 0.1f}}},
        {"Param 8", 8, AutomationTarget::instrument(), {{1.0f, 0.2f}}},
        {"Echo: Mix", 3, AutomationTarget::effect(0), {{2.0f, 0.3f}}},
        {"FX 3: Param 3", 3, AutomationTarget::effect(2), {{2.0f, 0.6f}}},
    };
    // The size check catches surplus lanes, which the loop below would miss because it only looks
    // up the expected ones. The lookup leaves the order of the lanes open.
    ASSERT_EQ(track.automation_lanes.size(), std::size(expected));
    for (const Expected& lane : expected) {
        SCOPED_TRACE(lane.name);
        const auto found = std::ranges::find_if(track.automation_lanes, [&](const AutomationLane& l) {
            return l.param_id == lane.param && l.target == lane.target;
        });
        // This must stop the test on failure, since the next lines dereference the iterator.
        ASSERT_NE(found, track.automation_lanes.end());
        EXPECT_EQ(found->name, lane.name);
        EXPECT_EQ(found->points, lane.points);
    }
}

TEST(TrimNoteToWindow, CutsTheNoteToTheWindowOrRemovesIt) {
    struct Case {
        const char* what;
        PianoRollNote note;
        bool kept;
        float start;
        float length;
    };
    // The window used below is beats 1 to 4. A note from 0.5 to 2.5 loses its first half beat and
    // becomes 1 to 2.5, length 1.5. Merely touching an edge does not count as overlap, so notes
    // ending at 1 or starting at 4 are removed.
    const Case cases[] = {
        {"inside", note(2.0f, 1.0f), true, 2.0f, 1.0f},
        {"crossing the start", note(0.5f, 2.0f), true, 1.0f, 1.5f},
        {"crossing the end", note(3.5f, 2.0f), true, 3.5f, 0.5f},
        {"over the whole window", note(0.0f, 9.0f), true, 1.0f, 3.0f},
        {"ending where the window starts", note(0.0f, 1.0f), false, 0.0f, 1.0f},
        {"starting where it ends", note(4.0f, 1.0f), false, 4.0f, 1.0f},
        {"of no length", note(2.0f, 0.0f), false, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Trimming edits the note in place, so it works on a copy of the constant case.
        PianoRollNote trimmed = c.note;
        EXPECT_EQ(trim_note_to_window(trimmed, 1.0f, 4.0f), c.kept);
        if (!c.kept) continue;
        EXPECT_FLOAT_EQ(trimmed.start_beats, c.start);
        EXPECT_FLOAT_EQ(trimmed.length_beats, c.length);
    }
}

// Notes hold absolute song beats, not offsets into the clip: the clip covers 16 to 20 and its
// second note ends exactly at 20. The link id is set so that the tests can see a take drop it.
Clip source_clip(bool midi) {
    Clip clip;
    clip.id = 4;
    clip.track = 0;
    clip.start_beats = 16.0f;
    clip.length_beats = 4.0f;
    clip.is_midi = midi;
    clip.name = "Riff";
    clip.link_id = 9;
    if (midi) {
        clip.midi_notes = {note(16.0f, 1.0f, 60), note(19.0f, 1.0f, 64)};
        clip.midi_source_beats = 4.0f;
    } else {
        clip.audio_path = "audio/riff.wav";
        clip.audio_source_beats = 4.0f;
        clip.audio_gain = 0.5f;
    }
    return clip;
}

TEST(BuildTakeClip, CopiesTheSourceForAsLongAsTheTakePlayed) {
    struct Case {
        const char* what;
        bool midi;
        float start;
        float end;
        bool looping;
        float clip_start;
        float length;
        std::optional<float> source_beats;
    };
    // In the negative-beat case the length is still counted from the unclamped start, 1 - (-2) =
    // 3, although the clip is placed at 0.
    const Case cases[] = {
        {"a one-shot take longer than the clip plays the clip once", true, 0.0f, 10.0f, false, 0.0f, 4.0f,
         std::nullopt},
        {"a looping take plays on, its source staying 4 beats", true, 0.0f, 10.0f, true, 0.0f, 10.0f, 4.0f},
        {"a take shorter than a quarter beat", true, 3.0f, 3.1f, true, 3.0f, 0.25f, 4.0f},
        {"a take ending before it starts", false, 3.0f, 2.0f, true, 3.0f, 0.25f, 4.0f},
        {"a take from a negative beat starts at 0", false, -2.0f, 1.0f, false, 0.0f, 3.0f, std::nullopt},
        {"an audio take loops its source", false, 8.0f, 20.0f, true, 8.0f, 12.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Clip source = source_clip(c.midi);

        const Clip clip = build_take_clip(source, 2, c.start, c.end, c.looping, 30);

        EXPECT_EQ(clip.id, 30u);
        EXPECT_EQ(clip.track, 2u);
        EXPECT_EQ(clip.link_id, std::nullopt);
        EXPECT_EQ(clip.name, "Riff");
        EXPECT_FLOAT_EQ(clip.start_beats, c.clip_start);
        EXPECT_FLOAT_EQ(clip.length_beats, c.length);
        // The source has 4 source beats in both forms, so the one-shot cases also prove that the
        // copy clears the value instead of inheriting it.
        EXPECT_EQ(c.midi ? clip.midi_source_beats : clip.audio_source_beats, c.source_beats);
        if (!c.midi) {
            EXPECT_EQ(clip.audio_path, source.audio_path);
            EXPECT_EQ(clip.audio_gain, 0.5f);
        }
    }
}

TEST(BuildTakeClip, MovesTheNotesWithTheClipAndCutsThemToIt) {
    Clip source = source_clip(true);
    // The take starts at 18 and the clip at 16, so each note moves by 2, to 18, 19.5 and 21. The
    // clip ends at 20: the second note keeps half a beat and the third falls outside and is
    // dropped.
    source.midi_notes = {note(16.0f, 1.0f, 60), note(17.5f, 1.0f, 62), note(19.0f, 1.0f, 64)};

    // Launched 2 beats later than the clip sits, stopped after 2 beats.
    const Clip clip = build_take_clip(source, 0, 18.0f, 20.0f, false, 30);

    ASSERT_EQ(clip.midi_notes.size(), 2u);
    EXPECT_EQ(clip.midi_notes[0], note(18.0f, 1.0f, 60));
    EXPECT_EQ(clip.midi_notes[1], note(19.5f, 0.5f, 62));  // crossed the end
}

TEST(BuildTakeClip, NotesMovedBeforeBeatZeroStartThere) {
    Clip source = source_clip(true);
    // Notes shift by the clamped start, 0 - 16, not by -1 - 16. The latter would put this note at
    // -0.5 instead of 0.5.
    source.midi_notes = {note(16.5f, 1.0f)};

    const Clip clip = build_take_clip(source, 0, -1.0f, 3.0f, false, 30);

    // Moved by -16 to 0.5; the window is [0, 3).
    ASSERT_EQ(clip.midi_notes.size(), 1u);
    EXPECT_EQ(clip.midi_notes[0], note(0.5f, 1.0f));
}

TEST(BuildTakeClip, ABlankNameBecomesPerformanceAndAnUnsetSourceLengthTheClips) {
    Clip source = source_clip(true);
    source.name = "  ";
    source.midi_source_beats.reset();
    source.length_beats = 0.1f;

    // The take has to loop here, because a one-shot copy leaves the source length unset.
    const Clip clip = build_take_clip(source, 0, 0.0f, 8.0f, true, 30);

    EXPECT_EQ(clip.name, "Performance");
    EXPECT_EQ(clip.midi_source_beats, 0.25f);  // the source's length, at least a quarter beat
}

TEST(AddTakeClips, AddsAClipPerTakeWhoseSourceAndTrackStillExist) {
    std::vector<Track> tracks(2);
    tracks[0].clips = {source_clip(true)};
    tracks[1].clips = {source_clip(false)};
    // The helper gives every clip id 4, and takes find their source by id, so the second clip
    // needs its own.
    tracks[1].clips[0].id = 6;
    const std::vector<PerformanceTake> takes{
        {1, 4, 0.0f, 2.0f, false},
        {0, 99, 0.0f, 2.0f, false},  // its clip was deleted before the stop
        {5, 4, 0.0f, 2.0f, false},   // so was its track
        {0, 6, 4.0f, 6.0f, true},
    };

    const AddedTakeClips added = add_take_clips(tracks, takes);

    // The sources are looked up across tracks: the first take puts clip 4 from track 0 onto track
    // 1. New ids continue from the highest in use, 6, in the order of the takes, and skipped takes
    // use none up, hence 7 and 8.
    EXPECT_EQ(added.count, 2u);
    EXPECT_EQ(added.tracks, (std::set<std::size_t>{0, 1}));
    EXPECT_TRUE(added.audio);
    EXPECT_EQ(added.last_id, 8u);
    ASSERT_EQ(tracks[1].clips.size(), 2u);
    EXPECT_EQ(tracks[1].clips[1].id, 7u);
    EXPECT_TRUE(tracks[1].clips[1].is_midi);
    ASSERT_EQ(tracks[0].clips.size(), 2u);
    EXPECT_EQ(tracks[0].clips[1].id, 8u);
    EXPECT_FALSE(tracks[0].clips[1].is_midi);
}

TEST(AddTakeClips, TakesWhoseSourcesAreGoneAddNothing) {
    std::vector<Track> tracks(1);
    tracks[0].clips = {source_clip(true)};
    // Comparing against a full copy shows that a skipped take leaves the tracks untouched, even
    // though its target track exists.
    const std::vector<Track> before = tracks;

    const AddedTakeClips added = add_take_clips(tracks, {{0, 77, 0.0f, 2.0f, false}});

    EXPECT_EQ(added.count, 0u);
    EXPECT_FALSE(added.last_id);
    EXPECT_TRUE(added.tracks.empty());
    EXPECT_EQ(tracks, before);
}

}  // namespace
}  // namespace velmora
