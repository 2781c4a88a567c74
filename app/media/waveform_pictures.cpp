#include "app/media/waveform_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "app/media/audio_decode.h"
#include "app/media/wav_reader.h"

namespace velmora {

namespace {

constexpr std::size_t kChunkFrames = 16384;

// Coefficient of a one-pole low-pass at `cutoff` Hz.
float low_pass_coefficient(float cutoff, float rate) {
    return std::clamp(1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff / rate), 0.0f, 1.0f);
}

// The largest absolute value of the samples, or `start` when larger. Eight
// lanes so that the compiler can keep them in one vector register.
float peak_of(std::span<const float> samples, float start) {
    float lanes[8] = {start, start, start, start, start, start, start, start};
    std::size_t i = 0;
    for (; i + 8 <= samples.size(); i += 8) {
        for (std::size_t k = 0; k < 8; ++k) {
            const float a = std::fabs(samples[i + k]);
            lanes[k] = a > lanes[k] ? a : lanes[k];
        }
    }
    float peak = start;
    for (const float lane : lanes) peak = std::max(peak, lane);
    for (; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Takes the file's samples in whole frames, in order, and sorts them into
// buckets for the pictures asked for.
class PictureBuilder {
public:
    PictureBuilder(std::size_t channels, std::uint32_t sample_rate, std::uint64_t frames, std::size_t buckets,
                   WaveformPictureRequest request)
        : channels_(channels), frames_(frames), buckets_(buckets), request_(request) {
        if (request.peaks) peaks_.assign(buckets, 0.0f);
        if (request.bands) {
            sums_.assign(buckets, {});
            counts_.assign(buckets, 0);
        }
        const float rate = static_cast<float>(std::max<std::uint32_t>(sample_rate, 1));
        a_low_ = low_pass_coefficient(200.0f, rate);
        a_high_ = low_pass_coefficient(2000.0f, rate);
        bucket_end_ = bucket_start(1);
    }

    void add(std::span<const float> samples) {
        while (!samples.empty()) {
            const std::uint64_t run_frames = std::min<std::uint64_t>(samples.size() / channels_, bucket_end_ - frame_);
            const std::span<const float> run = samples.first(static_cast<std::size_t>(run_frames) * channels_);
            if (request_.peaks) peaks_[bucket_] = peak_of(run, peaks_[bucket_]);
            if (request_.bands) add_band_frames(run);
            frame_ += run_frames;
            samples = samples.subspan(run.size());
            if (frame_ == bucket_end_ && bucket_ + 1 < buckets_) {
                ++bucket_;
                bucket_end_ = bucket_start(bucket_ + 1);
            }
        }
    }

    WaveformPictures finish() {
        WaveformPictures pictures;
        if (request_.peaks) pictures.peaks = std::move(peaks_);
        if (request_.bands) pictures.bands = band_levels();
        return pictures;
    }

private:
    struct BandSums {
        double low = 0.0;
        double mid = 0.0;
        double high = 0.0;
    };

    // The first frame of bucket b: the smallest f with f × buckets ÷ frames = b.
    std::uint64_t bucket_start(std::size_t b) const {
        if (b >= buckets_) return frames_;
        return (static_cast<std::uint64_t>(b) * frames_ + buckets_ - 1) / buckets_;
    }

    // Each frame's channels averaged, split by two one-pole low-passes at 200
    // and 2000 Hz into low, mid and high parts whose squares the bucket sums.
    void add_band_frames(std::span<const float> run) {
        const float inverse_channels = 1.0f / static_cast<float>(channels_);
        float lp200 = lp200_;
        float lp2000 = lp2000_;
        float low_sum = 0.0f;
        float mid_sum = 0.0f;
        float high_sum = 0.0f;
        for (std::size_t at = 0; at < run.size(); at += channels_) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels_; ++c) sum += run[at + c];
            const float x = std::clamp(sum * inverse_channels, -1.0f, 1.0f);
            lp200 += a_low_ * (x - lp200);
            lp2000 += a_high_ * (x - lp2000);
            const float low = lp200;
            const float mid = std::clamp(lp2000 - lp200, -1.0f, 1.0f);
            const float high = x - lp2000;
            low_sum += low * low;
            mid_sum += mid * mid;
            high_sum += high * high;
        }
        lp200_ = lp200;
        lp2000_ = lp2000;
        // A run is one chunk's part of a bucket; its float sums stay short
        // enough to keep their precision, the bucket's total is double.
        BandSums& sums = sums_[bucket_];
        sums.low += low_sum;
        sums.mid += mid_sum;
        sums.high += high_sum;
        counts_[bucket_] += run.size() / channels_;
    }

    BandList band_levels() const {
        BandList levels(buckets_);
        float normaliser = 0.001f;
        for (std::size_t b = 0; b < buckets_; ++b) {
            const double n = static_cast<double>(std::max<std::uint64_t>(counts_[b], 1));
            levels[b] = {static_cast<float>(std::sqrt(sums_[b].low / n)), static_cast<float>(std::sqrt(sums_[b].mid / n)),
                         static_cast<float>(std::sqrt(sums_[b].high / n))};
            normaliser = std::max({normaliser, levels[b].low, levels[b].mid, levels[b].high});
        }
        for (BandLevels& level : levels) {
            level.low = std::clamp(level.low / normaliser, 0.0f, 1.0f);
            level.mid = std::clamp(level.mid / normaliser, 0.0f, 1.0f);
            level.high = std::clamp(level.high / normaliser, 0.0f, 1.0f);
        }
        return levels;
    }

    std::size_t channels_;
    std::uint64_t frames_;
    std::size_t buckets_;
    WaveformPictureRequest request_;
    float a_low_ = 0.0f;
    float a_high_ = 0.0f;
    float lp200_ = 0.0f;
    float lp2000_ = 0.0f;
    std::uint64_t frame_ = 0;
    std::size_t bucket_ = 0;
    std::uint64_t bucket_end_ = 0;
    PeakList peaks_;
    std::vector<BandSums> sums_;
    std::vector<std::uint64_t> counts_;
};

}  // namespace

WaveformPictures compute_waveform_pictures(const std::filesystem::path& path, std::size_t width,
                                           WaveformPictureRequest request) {
    if (!is_wav_path(path) || (!request.peaks && !request.bands)) return {};
    auto reader = WavReader::open(path);
    if (!reader) return {};
    const WavFileFormat format = reader->file_format();
    const std::size_t channels = std::max<std::size_t>(format.channels, 1);
    const std::uint64_t frames = reader->sample_count() / channels;
    if (frames == 0) return {};
    const std::size_t buckets = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(width, 1), frames));

    PictureBuilder builder(channels, format.sample_rate, frames, buckets, request);
    // Whole frames per read: the reader's count is whole frames, so every
    // chunk but a failed one holds whole frames.
    std::vector<float> samples(kChunkFrames * channels);
    if (format.format == WavSampleFormat::Float) {
        while (true) {
            const auto got = reader->read_float_samples(samples);
            if (!got) return {};
            if (*got == 0) break;
            builder.add(std::span<const float>(samples).first(*got));
        }
    } else {
        const float scale = wav_int_sample_scale(format);
        std::vector<std::int32_t> ints(samples.size());
        while (true) {
            const auto got = reader->read_int_samples(ints);
            if (!got) return {};
            if (*got == 0) break;
            for (std::size_t i = 0; i < *got; ++i) samples[i] = static_cast<float>(ints[i]) * scale;
            builder.add(std::span<const float>(samples).first(*got));
        }
    }
    return builder.finish();
}

std::optional<PeakList> compute_waveform_peaks(const std::filesystem::path& path, std::size_t width) {
    return compute_waveform_pictures(path, width, {.peaks = true, .bands = false}).peaks;
}

std::optional<BandList> analyze_waveform_bands(const std::filesystem::path& path, std::size_t width) {
    return compute_waveform_pictures(path, width, {.peaks = false, .bands = true}).bands;
}

}  // namespace velmora
