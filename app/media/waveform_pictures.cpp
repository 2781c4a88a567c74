#include "app/media/waveform_pictures.h"

#include <algorithm>
#include <bit>
#include <cstring>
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
        if (request_.bands) average_channels(samples);
        for_each_run(samples.size(), [&](std::size_t from, std::size_t count) {
            if (request_.peaks) peaks_[bucket_] = peak_of(samples.subspan(from, count), peaks_[bucket_]);
            if (request_.bands) add_band_frames(std::span<const float>(mono_).subspan(from / channels_, count / channels_));
        });
    }

    // Integer samples for the peaks alone, scaled once per run.
    void add_peaks(std::span<const std::int32_t> samples, float scale) {
        for_each_run(samples.size(), [&](std::size_t from, std::size_t count) {
            peaks_[bucket_] = std::max(peaks_[bucket_], static_cast<float>(int_peak_of(samples.subspan(from, count))) * scale);
        });
    }

    // 16-bit samples as stored, for the peaks alone: no conversion pass.
    void add_peaks16(std::span<const unsigned char> stored, float scale) {
        for_each_run(stored.size() / 2, [&](std::size_t from, std::size_t count) {
            std::int16_t lowest = 0;
            std::int16_t highest = 0;
            const unsigned char* bytes = stored.data() + 2 * from;
            for (std::size_t i = 0; i < count; ++i) {
                std::int16_t v;
                std::memcpy(&v, bytes + 2 * i, sizeof v);  // the file's byte order is the machine's
                lowest = v < lowest ? v : lowest;
                highest = v > highest ? v : highest;
            }
            const float peak = static_cast<float>(std::max<std::int32_t>(highest, -std::int32_t{lowest})) * scale;
            peaks_[bucket_] = std::max(peaks_[bucket_], peak);
        });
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

    // Calls `run` (first sample, sample count) for each part of the samples
    // that lies in one bucket, with bucket_ set to that bucket.
    template <class Run>
    void for_each_run(std::size_t sample_count, Run&& run) {
        std::size_t at = 0;
        while (at < sample_count) {
            const std::uint64_t run_frames = std::min<std::uint64_t>((sample_count - at) / channels_, bucket_end_ - frame_);
            const std::size_t count = static_cast<std::size_t>(run_frames) * channels_;
            run(at, count);
            frame_ += run_frames;
            at += count;
            if (frame_ == bucket_end_ && bucket_ + 1 < buckets_) {
                ++bucket_;
                bucket_end_ = bucket_start(bucket_ + 1);
            }
        }
    }

    // The largest magnitude, in 64 bits: the most negative 32-bit value has
    // no positive counterpart.
    static std::int64_t int_peak_of(std::span<const std::int32_t> samples) {
        std::int32_t lowest = 0;
        std::int32_t highest = 0;
        for (const std::int32_t v : samples) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        return std::max<std::int64_t>(highest, -static_cast<std::int64_t>(lowest));
    }

    // Each frame's channels summed, divided by the channel count and clamped.
    void average_channels(std::span<const float> samples) {
        const std::size_t frames = samples.size() / channels_;
        mono_.resize(frames);
        const float inverse_channels = 1.0f / static_cast<float>(channels_);
        if (channels_ == 1) {
            for (std::size_t f = 0; f < frames; ++f) mono_[f] = std::clamp(samples[f], -1.0f, 1.0f);
        } else if (channels_ == 2) {
            for (std::size_t f = 0; f < frames; ++f) {
                mono_[f] = std::clamp((samples[2 * f] + samples[2 * f + 1]) * inverse_channels, -1.0f, 1.0f);
            }
        } else {
            for (std::size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (std::size_t c = 0; c < channels_; ++c) sum += samples[f * channels_ + c];
                mono_[f] = std::clamp(sum * inverse_channels, -1.0f, 1.0f);
            }
        }
    }

    // The first frame of bucket b: the smallest f with f × buckets ÷ frames = b.
    std::uint64_t bucket_start(std::size_t b) const {
        if (b >= buckets_) return frames_;
        return (static_cast<std::uint64_t>(b) * frames_ + buckets_ - 1) / buckets_;
    }

    // Two one-pole low-passes at 200 and 2000 Hz (lp += a × (x − lp), that is
    // lp = (1 − a) × lp + a × x) split each frame into low, mid and high
    // parts whose squares the bucket sums. Two frames a step: the filters'
    // chain then waits for one multiply and add per two frames.
    void add_band_frames(std::span<const float> x) {
        const float a = a_low_, b = 1.0f - a_low_, b2 = b * b;
        const float c = a_high_, d = 1.0f - a_high_, d2 = d * d;
        float lp200 = lp200_;
        float lp2000 = lp2000_;
        float low_sums[2] = {0.0f, 0.0f};
        float mid_sums[2] = {0.0f, 0.0f};
        float high_sums[2] = {0.0f, 0.0f};
        const auto add = [&](int lane, float xv, float lo, float hi) {
            const float mid = std::clamp(hi - lo, -1.0f, 1.0f);
            const float high = xv - hi;
            low_sums[lane] += lo * lo;
            mid_sums[lane] += mid * mid;
            high_sums[lane] += high * high;
        };
        std::size_t i = 0;
        for (; i + 2 <= x.size(); i += 2) {
            const float low_in1 = a * x[i];
            const float low_in2 = a * x[i + 1];
            const float high_in1 = c * x[i];
            const float high_in2 = c * x[i + 1];
            const float lo1 = b * lp200 + low_in1;
            const float hi1 = d * lp2000 + high_in1;
            lp200 = b2 * lp200 + (b * low_in1 + low_in2);
            lp2000 = d2 * lp2000 + (d * high_in1 + high_in2);
            add(0, x[i], lo1, hi1);
            add(1, x[i + 1], lp200, lp2000);
        }
        for (; i < x.size(); ++i) {
            lp200 = b * lp200 + a * x[i];
            lp2000 = d * lp2000 + c * x[i];
            add(0, x[i], lp200, lp2000);
        }
        lp200_ = lp200;
        lp2000_ = lp2000;
        // A run is at most one chunk; its float sums keep their precision,
        // the bucket's totals are double.
        BandSums& sums = sums_[bucket_];
        sums.low += low_sums[0] + low_sums[1];
        sums.mid += mid_sums[0] + mid_sums[1];
        sums.high += high_sums[0] + high_sums[1];
        counts_[bucket_] += x.size();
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
    std::vector<float> mono_;  // the chunk's frames, channels averaged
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
    } else if (format.container_bits == 16 && std::endian::native == std::endian::little) {
        // The common case, read straight from the stored bytes.
        const float scale = wav_int_sample_scale(format);
        while (true) {
            const auto stored = reader->read_stored_samples(samples.size());
            if (!stored) return {};
            if (stored->empty()) break;
            if (!request.bands) {
                builder.add_peaks16(*stored, scale);
                continue;
            }
            const std::size_t count = stored->size() / 2;
            for (std::size_t i = 0; i < count; ++i) {
                std::int16_t v;
                std::memcpy(&v, stored->data() + 2 * i, sizeof v);
                samples[i] = static_cast<float>(v) * scale;
            }
            builder.add(std::span<const float>(samples).first(count));
        }
    } else {
        const float scale = wav_int_sample_scale(format);
        std::vector<std::int32_t> ints(samples.size());
        while (true) {
            const auto got = reader->read_int_samples(ints);
            if (!got) return {};
            if (*got == 0) break;
            if (!request.bands) {
                builder.add_peaks(std::span<const std::int32_t>(ints).first(*got), scale);
                continue;
            }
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
