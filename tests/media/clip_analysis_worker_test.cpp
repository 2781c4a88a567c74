// The analysis thread: jobs in order, failures reported, and a shutdown that
// waits for the job under way instead of leaving the thread behind.

#include "app/media/clip_analysis_worker.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/analysis_signals.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

std::vector<AnalysisResult> collect(ClipAnalysisWorker& worker, std::size_t count) {
    std::vector<AnalysisResult> results;
    testing::wait_until([&] {
        for (AnalysisResult& result : worker.take_results()) results.push_back(std::move(result));
        return results.size() >= count;
    });
    return results;
}

TEST(ClipAnalysisWorker, AnalysesRealFilesInOrderAndReportsFailures) {
    testing::TempFolder temp;
    const std::uint32_t rate = 44100;
    testing::write_floats(temp / "loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate,
                          testing::drum_loop(128.0, rate, 6.0));
    testing::write_text(temp / "broken.wav", "RIFF and nothing more");

    ClipAnalysisWorker worker;
    worker.submit({temp / "loop.wav", 7});
    worker.submit({temp / "broken.wav", 8});
    // Two failing jobs follow a good one: a failure must come back as a result under its own clip
    // id and not hold up the next job.
    worker.submit({temp / "missing.flac", 9});
    const std::vector<AnalysisResult> results = collect(worker, 3);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].clip_id, 7u);
    EXPECT_EQ(results[0].path, temp / "loop.wav");
    ASSERT_TRUE(results[0].analysis.ok()) << results[0].analysis.error();
    ASSERT_TRUE(results[0].analysis->bpm.has_value());
    EXPECT_NEAR(*results[0].analysis->bpm, 128.0, 0.5);
    EXPECT_EQ(results[1].clip_id, 8u);
    EXPECT_FALSE(results[1].analysis.ok());
    EXPECT_FALSE(results[1].analysis.error().empty());
    EXPECT_EQ(results[2].clip_id, 9u);
    EXPECT_FALSE(results[2].analysis.ok());
    // Results are handed out once, so nothing is left after all three were taken.
    EXPECT_TRUE(worker.take_results().empty());
}

TEST(ClipAnalysisWorker, ShutdownWaitsForTheRunningJobAndDropsTheQueuedOnes) {
    // Both counters are declared outside the worker's scope because its thread uses them by
    // reference until the worker is destroyed.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    {
        ClipAnalysisWorker worker([&](const std::filesystem::path&) -> Result<ClipAnalysis> {
            ++started;
            // Long enough that the block ends while the first job is still running.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ++finished;
            return ClipAnalysis{};
        });
        worker.submit({"first.wav", 1});
        worker.submit({"second.wav", 2});
        // Without this wait the worker could be destroyed before it picked up the first job, and
        // there would be no running job to wait for.
        ASSERT_TRUE(testing::wait_until([&] { return started.load() == 1; }));
    }
    // Joined, not detached: the job had finished by the time the worker went.
    EXPECT_EQ(finished.load(), 1);
    // The second job was still queued at shutdown and must not have started.
    EXPECT_EQ(started.load(), 1);
}

TEST(ClipAnalysisWorker, AnIdleWorkerStopsAtOnce) {
    // A steady clock, so a change of the system time cannot disturb the measurement.
    const auto before = std::chrono::steady_clock::now();
    { ClipAnalysisWorker worker; }
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
}  // namespace velmora
