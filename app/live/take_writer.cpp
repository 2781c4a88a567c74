#include "app/live/take_writer.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace velmora {

namespace {

// How often the thread looks into the ring; far below what the ring holds.
constexpr auto kDrainInterval = std::chrono::milliseconds(5);
constexpr std::size_t kDrainFrames = 4096;

std::string sndfile_error(SNDFILE* sound) { return sf_strerror(sound); }

// The whole frames a reader of the file finds; none when it cannot be read.
std::optional<std::uint64_t> readable_frames(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    if (sound == nullptr) return std::nullopt;
    sf_close(sound);
    return info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
}

}  // namespace

Result<std::unique_ptr<AudioTakeWriter>> AudioTakeWriter::start(TakeFile file,
                                                                std::shared_ptr<AudioInputCapture> capture,
                                                                std::uint32_t sample_rate) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::max<std::uint32_t>(sample_rate, 1));
    info.channels = static_cast<int>(capture->channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // The descriptor stays ours, so completing the file can check that the
    // data reached the disk before it is closed.
    SNDFILE* sound = sf_open_fd(file.fd.get(), SFM_WRITE, &info, SF_FALSE);
    if (sound == nullptr) {
        std::string error = sndfile_error(nullptr);
        ::unlink(file.path.c_str());
        return fail(std::move(error));
    }
    sf_command(sound, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<AudioTakeWriter>(
        new AudioTakeWriter(std::move(file), std::move(capture), info.samplerate, sound));
}

AudioTakeWriter::AudioTakeWriter(TakeFile file, std::shared_ptr<AudioInputCapture> capture,
                                 std::uint32_t sample_rate, sf_private_tag* sound)
    : file_(std::move(file)),
      capture_(std::move(capture)),
      sample_rate_(sample_rate),
      sound_(sound),
      buffer_(kDrainFrames * capture_->channels),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

AudioTakeWriter::~AudioTakeWriter() {
    if (!finished_) (void)finish();
}

void AudioTakeWriter::drain() {
    const std::size_t channels = capture_->channels;
    // The ring only ever holds whole blocks, so every pop is whole frames.
    while (const std::size_t samples = capture_->ring.pop(buffer_)) {
        if (!write_error_.empty()) continue;  // keeps the ring empty; the take already failed
        const auto frames = static_cast<sf_count_t>(samples / channels);
        const sf_count_t written = sf_writef_float(sound_, buffer_.data(), frames);
        if (written > 0) frames_written_.fetch_add(static_cast<std::uint64_t>(written), std::memory_order_relaxed);
        if (written != frames) {
            write_error_ = sndfile_error(sound_);
            if (write_error_.empty() || write_error_ == "No Error.") write_error_ = "Could not write the recording";
            failed_.store(true, std::memory_order_release);
        }
    }
}

void AudioTakeWriter::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        drain();
        std::this_thread::sleep_for(kDrainInterval);
    }
    // Blocks pushed before the stop was asked for.
    drain();
}

void AudioTakeWriter::remove_file() { ::unlink(file_.path.c_str()); }

Result<FinishedTake> AudioTakeWriter::finish() {
    if (finished_) return fail("The recording was already finished");
    finished_ = true;
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();

    const int closed = sf_close(sound_);
    sound_ = nullptr;
    std::string error;
    if (closed != 0) error = sf_error_number(closed);
    // A write the disk could not take shows at the latest here.
    if (::fsync(file_.fd.get()) != 0 && error.empty()) error = std::strerror(errno);
    if (file_.fd.close() != 0 && error.empty()) error = std::strerror(errno);

    FinishedTake take;
    take.path = file_.path;
    take.file_name = file_.name;
    take.frames = frames_written();
    if (!write_error_.empty()) {
        // A cut take is what a reader of its file finds, the part the disk
        // took; the rest of completing it may have failed for the same reason.
        const std::optional<std::uint64_t> readable = readable_frames(file_.path);
        if (!readable) return fail(write_error_);
        take.frames = std::min(take.frames, *readable);
        take.write_error = write_error_;
    } else if (!error.empty()) {
        return fail(std::move(error));
    }
    take.channels = capture_->channels;
    take.sample_rate = sample_rate_;
    take.lost_frames = capture_->lost_frames.load(std::memory_order_relaxed);
    if (take.frames == 0) remove_file();
    return take;
}

}  // namespace velmora
