#pragma once
// Streams an audio take to its file while the recording runs, so a crash
// loses at most the last moments: a thread of its own drains the input
// capture's ring into a 32-bit float WAV file whose header is brought up to
// date after every write, leaving a readable file at any time.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/result.h"
#include "app/live/input_capture.h"
#include "app/live/take_file.h"

struct sf_private_tag;

namespace velmora {

// A take whose file is complete.
struct FinishedTake {
    std::filesystem::path path;
    std::string file_name;
    std::uint64_t frames = 0;  // 0: nothing was captured, and the file is gone
    std::uint32_t channels = 1;
    std::uint32_t sample_rate = 1;
    std::uint64_t lost_frames = 0;  // input the writer fell too far behind to keep
    // Why the file could take no more (a full disk); empty for a whole take.
    // The file then holds what was written before, with a header that says so.
    std::string write_error;
};

class AudioTakeWriter {
public:
    // Writes the file's header (channels of the capture, the given rate) and
    // starts the thread. Errors: libsndfile's text; the file is removed then.
    static Result<std::unique_ptr<AudioTakeWriter>> start(TakeFile file, std::shared_ptr<AudioInputCapture> capture,
                                                          std::uint32_t sample_rate);
    // Finishes the take when finish was not called.
    ~AudioTakeWriter();
    AudioTakeWriter(const AudioTakeWriter&) = delete;
    AudioTakeWriter& operator=(const AudioTakeWriter&) = delete;

    AudioInputCapture& capture() { return *capture_; }
    const std::filesystem::path& path() const { return file_.path; }
    // Frames in the file so far.
    std::uint64_t frames_written() const { return frames_written_.load(std::memory_order_relaxed); }
    // A write failed: the file takes nothing more of this take.
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Stops the thread once the ring is drained and completes the file; an
    // empty take's file is removed. After a failed write the take is what the
    // file holds, with the write's text. Errors: the text of completing a
    // whole take, or of a cut one whose file cannot be read back. Only the
    // first call finishes; later ones fail.
    Result<FinishedTake> finish();

private:
    AudioTakeWriter(TakeFile file, std::shared_ptr<AudioInputCapture> capture, std::uint32_t sample_rate,
                    sf_private_tag* sound);
    void drain();
    void run(std::stop_token stop);
    void remove_file();

    TakeFile file_;
    std::shared_ptr<AudioInputCapture> capture_;
    std::uint32_t sample_rate_;
    sf_private_tag* sound_;
    std::vector<float> buffer_;  // the thread's, whole frames
    std::string write_error_;    // the thread's until it is joined
    std::atomic<std::uint64_t> frames_written_{0};
    std::atomic<bool> failed_{false};
    bool finished_ = false;
    std::jthread thread_;  // last: it stops before the rest goes
};

}  // namespace velmora
