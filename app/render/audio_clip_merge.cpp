/*
 * Turns a set of clips into one new float WAV file in two stages. The planning stage works out the
 * span, decodes the sources, places them relative to the merge's start and checks the size, all
 * without touching the output folder. The writing stage takes that plan, claims an unused file
 * name and mixes the sources block by block. The plan owns handles to the decoded audio, so
 * nothing is decoded again while writing, and the replacement clip is built from the same plan so
 * that its start and length match the file.
 */
#include "app/render/audio_clip_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "app/core/file_descriptor.h"
#include "app/core/file_io.h"
#include "app/core/text.h"
#include "app/media/audio_decode.h"
#include "app/media/audio_path_key.h"
#include "app/mix/beat_samples.h"
#include "app/mix/clip_playback.h"
#include "app/mix/project_clip_schedule.h"
#include "app/render/render_file_names.h"
#include "app/render/wav_writer.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

WavOutputFormat merge_wav_format(const AudioMergePlan& plan) {
    return WavOutputFormat{plan.channels, plan.sample_rate, 32, WavSampleKind::Float};
}

std::string merge_stem(std::string_view first_clip_name) {
    const std::string_view stem = trim_white(first_clip_name);
    return stem.empty() ? std::string("Merged") : std::string(stem);
}

// A new file of the name: an existing entry, a link (even a dangling one)
// included, gives EEXIST and is never opened.
FileDescriptor create_new_file(const fs::path& path) {
    return FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

Result<void> write_rendered_samples(int fd, const AudioMergePlan& plan) {
    const WavOutputFormat format = merge_wav_format(plan);
    // The cast to 32 bits relies on the frame limit checked in plan_audio_merge; a plan built by
    // other means must keep to it. One second of stereo at 48000 Hz gives 48000 * 2 * 4 = 384000
    // bytes. As the length is known here, the header goes out complete and needs no later
    // correction.
    const auto data_bytes = static_cast<std::uint32_t>(plan.frames * plan.channels * sizeof(float));
    if (auto written = write_fd(fd, wav_header(format, data_bytes)); !written) return written;
    std::vector<float> block;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t at = 0; at < plan.frames; at += kMergeBlockFrames) {
        const std::uint64_t end = std::min(plan.frames, at + kMergeBlockFrames);
        // All sources render into this one block, so it starts as silence, and gaps between clips
        // stay silent. The last block may be shorter: 150000 frames are written as 65536, 65536
        // and 18928.
        block.assign(static_cast<std::size_t>(end - at) * plan.channels, 0.0f);
        for (const AudioMergeSource& source : plan.sources) {
            render_clip_block(block, plan.channels, source.clip, *source.audio, at, end,
                              static_cast<float>(plan.sample_rate));
        }
        bytes.clear();
        append_wav_samples(bytes, format, block);
        if (auto written = write_fd(fd, bytes); !written) return written;
    }
    // Forces delayed write errors to show up now, while the caller can still remove the file.
    if (::fsync(fd) != 0) return system_failure(errno);
    return {};
}

}  // namespace

Result<AudioMergePlan> plan_audio_merge(std::span<const Clip> clips, const ClipAudioFolder& folder, float tempo_bpm,
                                        std::uint32_t sample_rate, std::optional<std::uint8_t> project_key) {
    if (clips.empty()) return fail("No clips selected");
    AudioMergePlan plan;
    plan.sample_rate = std::max<std::uint32_t>(sample_rate, 1);
    float earliest = clips.front().start_beats;
    float latest_end = clips.front().start_beats + clips.front().length_beats;
    for (const Clip& clip : clips) {
        earliest = std::fmin(earliest, clip.start_beats);
        latest_end = std::fmax(latest_end, clip.start_beats + clip.length_beats);
    }
    // Time before beat 0 is cut off: a clip from beat -1 to beat 3 gives a start of 0 and a span
    // of 3. If everything ends before beat 0, the minimum span is used instead.
    plan.start_beats = std::fmax(earliest, 0.0f);
    const float end = std::fmax(latest_end, plan.start_beats + kMinMergeSpanBeats);
    plan.span_beats = end - plan.start_beats;
    // The minimum is applied again because float rounding can swallow it: near beat 100000
    // neighbouring floats lie about 0.008 apart, so adding 0.001 and subtracting the start gives
    // 0. Four beats at 120 BPM and 48000 Hz make 96000 frames.
    plan.frames = std::max<std::uint64_t>(
        beats_to_samples(std::fmax(plan.span_beats, kMinMergeSpanBeats), tempo_bpm, plan.sample_rate), 1);

    // Clips that share a file find it here by its path key instead of decoding it again.
    AudioCache decoded = new_audio_cache(kMergeCacheBytes, kMergeCacheEntries);
    for (const Clip& clip : clips) {
        const std::optional<fs::path> path = resolve_clip_audio_path(clip, folder);
        if (!path) return fail("Missing audio file for " + clip.name);
        const std::string key = audio_path_key(*path);
        SharedAudio audio = cache_get(decoded, key);
        if (!audio) {
            audio = load_audio_file(*path);
            if (!audio) return fail("Unsupported audio file: " + path->string());
            cache_insert(decoded, key, audio);
        }
        plan.channels = std::max(plan.channels, audio->channels);
        ScheduledAudioClip placed = schedule_audio_clip(clip, key, 0, tempo_bpm, plan.sample_rate, project_key);
        // Replaces the song position with one counted from the merge's start. With a merge
        // starting at beat 4, a clip at beat 6 lands 2 beats in, which is sample 48000 at 120 BPM
        // and 48000 Hz.
        placed.start_sample =
            beats_to_samples(std::fmax(clip.start_beats - plan.start_beats, 0.0f), tempo_bpm, plan.sample_rate);
        plan.sources.push_back({std::move(placed), std::move(audio)});
    }

    // Clips far apart span more than a file can hold; such a merge is
    // refused here, before a byte of it is rendered.
    const std::uint64_t most = wav_max_frames(merge_wav_format(plan));
    if (plan.frames > most) {
        return fail("Merged audio too long: " + std::to_string(plan.frames) + " frames of " +
                    std::to_string(plan.channels) + " channel(s); a WAV file holds at most " + std::to_string(most) +
                    " (4 GiB)");
    }
    return plan;
}

std::string merged_file_base(std::string_view first_clip_name) {
    return safe_render_name_part(merge_stem(first_clip_name) + "_merged");
}

Result<MergedAudioFile> write_merged_audio(const AudioMergePlan& plan, const fs::path& folder, std::string_view base) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(error.message());
    MergedAudioFile file;
    // Creation itself tests whether the name is free, so no other writer can slip in between a
    // check and the open. Only an existing entry leads to the next number; other failures end the
    // search.
    for (std::uint64_t n = 1;; ++n) {
        file.file_name = std::string(base) + (n == 1 ? "" : "_" + std::to_string(n)) + ".wav";
        file.path = folder / file.file_name;
        FileDescriptor fd = create_new_file(file.path);
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return system_failure(errno);
        }
        Result<void> written = write_rendered_samples(fd.get(), plan);
        // Closing can still report a write error, so the result counts as written only after it
        // succeeds.
        if (written && fd.close() != 0) written = system_failure(errno);
        if (!written) {
            ::unlink(file.path.c_str());
            return fail(written.error());
        }
        return file;
    }
}

Clip merged_audio_clip(std::uint64_t id, std::size_t track, const AudioMergePlan& plan,
                       std::string_view first_clip_name, std::string_view file_name) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.start_beats = plan.start_beats;
    // A very short span still gets a clip of usable length, which then runs longer than the
    // rendered audio.
    clip.length_beats = std::fmax(plan.span_beats, kMinMergedClipBeats);
    clip.audio_source_beats = clip.length_beats;
    clip.audio_path = "audio/" + std::string(file_name);
    // The blank case is handled apart because the stem's own fallback would give "Merged Merged".
    clip.name = is_blank(first_clip_name) ? std::string("Merged") : merge_stem(first_clip_name) + " Merged";
    return clip;
}

}  // namespace velmora
