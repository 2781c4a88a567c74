// A QuillSynth track with a real sample file rendered to WAV, OGG and FLAC
// and read back as other programs read them.

#include <gtest/gtest.h>

#include <cmath>

#include "app/render/flac_sink.h"
#include "app/render/render_to_file.h"
#include "render/flac_reader.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/sound_writer.h"

namespace velmora {
namespace {

using testing::RenderFixture;

// Renders one small sampler job through render_to_file and decodes the result with separate
// readers, so the files are judged by what another program would find in them. SetUp writes the
// tone that sampler_job loads into a fresh runtime, and render passes the job on with the
// fixture's shared runtimes, cache and progress counters. A job therefore works only with the
// runtimes left by the latest sampler_job call. The counters are not reset between renders, so a
// test that renders twice and checks them must clear the done count itself.
class RenderFormats : public RenderFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directories(out(""));
        // Half a second of a full-scale 220 Hz sine, mono.
        std::vector<float> sine(24000);
        // The phase is computed in double and only the result is narrowed. One cycle takes 48000 /
        // 220, about 218 frames.
        for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<float>(std::sin(2.0 * M_PI * 220.0 * i / 48000.0));
        sample_path = (temp_ / "tone.wav").string();
        testing::write_floats(sample_path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, sine);
    }

    // Two overlapping notes at sampler gain `gain` over 0.5 beats (12000
    // frames at 48 kHz), in blocks of 1000 so the last FLAC frame is short.
    RenderJob sampler_job(float gain, const std::string& name) {
        Track project_track;
        project_track.instrument_path = "native:quillsynth";
        QuillSynthState state;
        state.gain = gain;
        state.mode = QuillSynthMode::Random;
        QuillSynthSample sample;
        sample.path = sample_path;
        // The root equals the key of both notes below, so the tone is asked for at its recorded
        // pitch.
        sample.root_note = 60;
        state.samples = {sample};
        project_track.quillsynth = state;
        // Replaces the whole list, so each call starts from a runtime that has played nothing.
        runtimes = {new_track_runtime(project_track)};
        apply_quillsynth_state(runtimes[0], project_track, true, cache);

        RenderJob job = job_over(0.0f, 0.5f, 1000);
        RenderTrack track;
        // Index 0 is the place of the single runtime built above.
        track.track_index = 0;
        track.instrument_path = "native:quillsynth";
        // At 24000 frames per beat the notes cover frames 0 to 9600 and 1200 to 8400. Both are
        // shorter than the 24000-frame sample, so neither runs out of audio.
        track.notes = {PianoRollNote{0.0f, 0.4f, 60, 127}, PianoRollNote{0.05f, 0.3f, 60, 127}};
        job.tracks = {track};
        job.output_path = out(name);
        return job;
    }

    // Takes the job by value, so a caller can change its own copy and render again.
    Result<void> render(RenderJob job, ExportFormat format) {
        return render_to_file(std::move(job), format, progress.done, progress.total, runtimes, cache);
    }

    std::string sample_path;
};

TEST_F(RenderFormats, WavHoldsTheSamplersMix) {
    ASSERT_TRUE(render(sampler_job(2.0f, "mix.wav"), ExportFormat::Wav));
    const auto sound = testing::read_sound_file(out("mix.wav"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->frames, 12000);
    EXPECT_GT(testing::peak_of(sound->samples), 0.95f);  // loud enough for the OGG pre-gain
    // Progress counts frames, not samples: 12000 for a stereo file of 24000 values.
    EXPECT_EQ(progress.done.load(), 12000u);
    EXPECT_EQ(progress.total.load(), 12000u);
}

TEST_F(RenderFormats, SameJobRendersTheSameAudioTwice) {
    RenderJob job = sampler_job(0.5f, "a.wav");
    ASSERT_TRUE(render(job, ExportFormat::Wav));
    job.output_path = out("b.wav");
    // Uses the runtimes of the first render without rebuilding them, so voices or positions left
    // over from it would show up as a difference.
    ASSERT_TRUE(render(job, ExportFormat::Wav));
    const auto a = testing::read_sound_file(out("a.wav"));
    const auto b = testing::read_sound_file(out("b.wav"));
    ASSERT_TRUE(a && b);
    // Two silent files would also be equal, so the mix must first prove audible.
    EXPECT_GT(testing::peak_of(a->samples), 0.1f);
    EXPECT_EQ(a->samples, b->samples);
}

TEST_F(RenderFormats, OggScalesALoudMixToTheCeiling) {
    ASSERT_TRUE(render(sampler_job(2.0f, "mix.ogg"), ExportFormat::Ogg));
    const auto sound = testing::read_sound_file(out("mix.ogg"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->frames, 12000);
    // Vorbis is lossy and moves the peak a little, hence the tolerance: 0.90 to 1.00 passes.
    EXPECT_NEAR(testing::peak_of(sound->samples), 0.95f, 0.05f);
    EXPECT_EQ(progress.done.load(), progress.total.load());
}

TEST_F(RenderFormats, FlacIsVerifiedAndEqualsTheWavRenderTruncated) {
    ASSERT_TRUE(render(sampler_job(2.0f, "mix.wav"), ExportFormat::Wav));
    // The WAV render left 12000 here. Clearing it makes the count below belong to the FLAC render
    // alone.
    progress.done = 0;
    ASSERT_TRUE(render(sampler_job(2.0f, "mix.flac"), ExportFormat::Flac));
    // One pass: the total is the range itself, not twice it.
    EXPECT_EQ(progress.total.load(), 12000u);
    EXPECT_EQ(progress.done.load(), 12000u);

    const testing::DecodedFlac flac = testing::decode_flac(out("mix.flac"));
    ASSERT_TRUE(flac.decoded) << flac.error;  // includes the MD5 check
    ASSERT_TRUE(flac.stream_info);
    EXPECT_EQ(flac.stream_info->total_samples, 12000u);
    EXPECT_EQ(flac.stream_info->channels, 2u);
    EXPECT_EQ(flac.stream_info->bits_per_sample, 16u);
    EXPECT_EQ(flac.stream_info->sample_rate, 48000u);
    EXPECT_EQ(flac.stream_info->max_blocksize, 1000u);
    // 12000 frames in blocks of 1000 give 12 FLAC frames.
    EXPECT_EQ(flac.frame_blocksizes.size(), 12u);

    const auto wav = testing::read_sound_file(out("mix.wav"));
    ASSERT_TRUE(wav);
    // Must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(flac.samples.size(), wav->samples.size());
    for (std::size_t i = 0; i < flac.samples.size(); ++i) {
        // The WAV value goes through the sink's own conversion, so the match has to be exact, with
        // no tolerance.
        ASSERT_EQ(flac.samples[i], flac_sample(wav->samples[i])) << i;
    }
}

TEST_F(RenderFormats, FlacRefusesRatesAboveNinetySixKilohertzBeforeRendering) {
    RenderJob job = sampler_job(1.0f, "mix.flac");
    // One hertz above the highest accepted rate.
    job.sample_rate = 96001;
    const auto result = render(job, ExportFormat::Flac);
    ASSERT_FALSE(result);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // detail after it free.
    EXPECT_EQ(result.error().rfind("FLAC stream info error: ", 0), 0u) << result.error();
    EXPECT_EQ(progress.done.load(), 0u);
    EXPECT_FALSE(std::filesystem::exists(out("mix.flac")));
}

TEST_F(RenderFormats, EveryFormatCreatesItsFolderAndReportsAFolderItCannotMake) {
    // A regular file where a folder is needed makes folder creation fail, even for a user with
    // full rights.
    testing::write_text(out("blocker"), "a file, not a folder");
    for (const auto& [name, format] : {std::pair{"mix.wav", ExportFormat::Wav}, std::pair{"mix.ogg", ExportFormat::Ogg},
                                       std::pair{"mix.flac", ExportFormat::Flac}}) {
        // The first pass has to create both levels; later passes find them in place, which must
        // not be an error.
        RenderJob job = sampler_job(1.0f, std::string("deeper/still/") + name);
        ASSERT_TRUE(render(job, format)) << name;
        EXPECT_TRUE(testing::read_sound_file(out(std::string("deeper/still/") + name))) << name;

        job.output_path = out(std::string("blocker/") + name);
        const auto result = render(job, format);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().rfind("Render folder create failed: ", 0), 0u) << result.error();
    }
}

}  // namespace
}  // namespace velmora
