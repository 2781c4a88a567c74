// Launch settings written per song section: loop pads, one-shots that hand
// over to the next section, and the loop length found in a MIDI clip.

#include "app/model/section_launch.h"

#include <gtest/gtest.h>

#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::track_of;

// A MIDI clip at `start` whose notes (one per beat of `pattern`, '.' for a
// rest, a letter for the key) repeat every pattern length.
Clip patterned(std::uint64_t id, float start, float length, std::string_view pattern) {
    std::vector<PianoRollNote> notes;
    for (float beat = 0; beat < length; beat += 1.0f) {
        const char key = pattern[static_cast<std::size_t>(beat) % pattern.size()];
        if (key != '.') notes.push_back(testing::note(start + beat, 0.5f, static_cast<std::uint8_t>(key)));
    }
    return midi(id, start, length, std::move(notes));
}

TEST(DetectMidiLoopLength, TriesTheSectionPeriodThenFixedLengths) {
    struct Case {
        const char* what;
        Clip clip;
        float section_loop;
        std::optional<float> loop;
    };
    const Case cases[] = {
        // 16 is too long, the second 8 a duplicate: the section's period wins
        // over the shorter true period.
        {"repeats every 4, section 8", patterned(1, 0, 16, "ABCD"), 8, 8.0f},
        {"section 12 cannot repeat in 16", patterned(1, 0, 16, "ABCD"), 12, 8.0f},
        // 16, 8 and 4 do not fit twice; 2 is tried first, three times.
        {"6-beat clip, section 4", patterned(1, 0, 6, "AB"), 4, 2.0f},
        {"first note on beat 3 of 4", patterned(1, 0, 16, "...C"), 4, 4.0f},
        {"first note on beat 3, no 4-beat repeat", patterned(1, 0, 16, "...C...D"), 1, 8.0f},
        {"no repeat", patterned(1, 0, 8, "ABCDEFGH"), 4, std::nullopt},
        {"no notes", midi(1, 0, 16), 4, std::nullopt},
        {"audio clip", audio(1, 0, 16), 4, std::nullopt},
        {"placed later in the song", patterned(1, 32, 16, "ABCD"), 4, 4.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(detect_midi_loop_length(c.clip, c.section_loop), c.loop) << c.what;
}

TEST(FindClipStartingAt, TakesTheFirstClipStartingOrCoveringTheBeat) {
    const std::vector<Track> tracks = {
        track_of({midi(1, 0, 4), midi(2, 4.04f, 4)}),
        track_of({midi(3, 2, 8), midi(4, 4, 4)}),
        track_of({midi(5, 0, 4.04f)}),
    };
    EXPECT_EQ(find_clip_starting_at(tracks, 0, 4), 2u);
    // Clip 1 covers the point just after 3.9.
    EXPECT_EQ(find_clip_starting_at(tracks, 0, 3.9f), 1u);
    EXPECT_EQ(find_clip_starting_at(tracks, 1, 4), 3u);      // the covering clip comes first
    EXPECT_EQ(find_clip_starting_at(tracks, 2, 4), std::nullopt);
    EXPECT_EQ(find_clip_starting_at(tracks, 3, 0), std::nullopt);
}

ProjectState project_of(std::vector<Track> tracks) {
    ProjectState project;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        for (Clip& clip : tracks[t].clips) clip.track = t;
    }
    project.tracks = std::move(tracks);
    return project;
}

PerformanceClipSettings one_shot(std::optional<std::uint64_t> next) {
    return {PerformanceTriggerMode::OneShot, false, next.has_value(), next};
}

TEST(ApplyPerformanceSections, LoopPadsAndOneShotsChainedToTheNextSection) {
    // Track 0: a repeating MIDI loop, then a one-shot. Track 1: audio that
    // repeats its 4-beat source, then a clip that only covers the last start.
    Clip looped_audio = audio(11, 0, 16);
    looped_audio.audio_source_beats = 4;
    ProjectState project = project_of({
        track_of({patterned(1, 0, 16, "ABCD"), midi(2, 16, 8)}),
        track_of({looped_audio, audio(12, 12, 12)}),
    });
    // An older chain of the loop pad stays recorded.
    project.performance_clip_settings[1] = {PerformanceTriggerMode::Gate, false, true, 2};
    const std::vector<PerformanceSection> sections = {{4.0f, 0, 16}, {std::nullopt, 16, 8}};

    const SectionLaunchCounts counts = apply_performance_sections(project, sections);

    EXPECT_EQ(counts, (SectionLaunchCounts{3, 2}));
    const auto& stored = project.performance_clip_settings;
    EXPECT_EQ(stored.at(1), (PerformanceClipSettings{PerformanceTriggerMode::Loop, true, false, 2}));
    EXPECT_EQ(project.tracks[0].clips[0].midi_source_beats, 4.0f);
    EXPECT_EQ(stored.at(11), (PerformanceClipSettings{PerformanceTriggerMode::Loop, true, false, std::nullopt}));
    EXPECT_FALSE(project.tracks[1].clips[0].midi_source_beats);
    // The last section's clip follows nothing; clip 12 never starts a section.
    EXPECT_EQ(stored.at(2), one_shot(std::nullopt));
    EXPECT_FALSE(stored.contains(12));
}

TEST(ApplyPerformanceSections, ClipsThatCannotLoopBecomeOneShots) {
    struct Case {
        const char* what;
        Clip clip;
        float section_beats;
    };
    Clip full_source = audio(1, 0, 16);
    full_source.audio_source_beats = 16;
    Clip short_source = audio(1, 0, 32);
    short_source.audio_source_beats = 4;
    const Case cases[] = {
        {"audio without a source length", audio(1, 0, 16), 16},
        {"audio as long as its source", full_source, 16},
        {"a section longer than the clip", short_source, 64},
        {"MIDI without a repeat", patterned(1, 0, 16, "ABCDEFGHIJKLMNOP"), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectState project = project_of({track_of({c.clip, midi(2, c.section_beats, 4)})});
        const std::vector<PerformanceSection> sections = {{4.0f, 0, c.section_beats},
                                                          {std::nullopt, c.section_beats, 4}};

        EXPECT_EQ(apply_performance_sections(project, sections), (SectionLaunchCounts{2, 0}));
        EXPECT_EQ(project.performance_clip_settings.at(1), one_shot(2u));
        EXPECT_EQ(project.tracks[0].clips[0].midi_source_beats, c.clip.midi_source_beats);
    }
}

TEST(ApplyPerformanceSections, AClipCoveringAStartHidesTheOneStartingThere) {
    // Clip 1 starts earlier and reaches past 4.05; clip 2 starts at 4 but
    // comes later in the list. A track without a clip at a start adds nothing.
    ProjectState project = project_of({track_of({midi(1, 2, 6), midi(2, 4, 4)}), Track{}});
    const std::vector<PerformanceSection> sections = {{std::nullopt, 0, 4}, {std::nullopt, 4, 4}};

    EXPECT_EQ(apply_performance_sections(project, sections), (SectionLaunchCounts{}));
    EXPECT_TRUE(project.performance_clip_settings.empty());
}

}  // namespace
}  // namespace velmora
