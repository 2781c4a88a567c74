#include "app/mix/sampler_read.h"

#include <algorithm>
#include <limits>
#include <ranges>

namespace velmora {

namespace {

// Stereo output, `count` whole frames at `out`, from a source of
// `kSourceChannels` (1 or 2), with every position in [0, last frame): the
// truncation is the floor and the next frame is inside the source. With
// `Index` wide enough for every sample index of the source the compiler
// vectorises the loop (with 32-bit indices, scattered loads and all).
// Inlined, so that it is compiled for each instruction set of its caller.
template <std::size_t kSourceChannels, typename Index>
[[gnu::always_inline]] inline void add_stereo_frames(const VoiceRead& read, float* __restrict out,
                                                     const float* __restrict levels, float amplitude, float left_gain,
                                                     float right_gain, std::uint64_t first, int count) {
    const float* __restrict source = read.source;
    constexpr Index kStride = kSourceChannels;
    constexpr Index kRight = kSourceChannels - 1;
    const double origin = read.origin;
    const double step = read.step;
    const auto base = static_cast<double>(first);
    for (int k = 0; k < count; ++k) {
        const double position = origin + (base + k) * step;
        const auto i0 = static_cast<Index>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const Index a = i0 * kStride;
        const Index b = a + kStride;
        const float scaled = amplitude * levels[k];
        out[2 * k] += scaled * left_gain * (source[a] + (source[b] - source[a]) * fraction);
        out[2 * k + 1] +=
            scaled * right_gain * (source[a + kRight] + (source[b + kRight] - source[a + kRight]) * fraction);
    }
}

template <std::size_t kSourceChannels>
[[gnu::always_inline]] inline void add_stereo_frames(const VoiceRead& read, float* out, const float* levels,
                                                     float amplitude, float left_gain, float right_gain,
                                                     std::uint64_t first, int count) {
    if (read.source_frames * kSourceChannels <= std::numeric_limits<std::int32_t>::max()) {
        add_stereo_frames<kSourceChannels, std::int32_t>(read, out, levels, amplitude, left_gain, right_gain, first,
                                                         count);
    } else {
        add_stereo_frames<kSourceChannels, std::int64_t>(read, out, levels, amplitude, left_gain, right_gain, first,
                                                         count);
    }
}

// Any channel count, with the same arithmetic per channel. Source channel c
// feeds output channel c; a mono source feeds every output channel and
// further outputs repeat the source's last channel.
void add_frames_any_channels(const VoiceRead& read, const VoiceOutput& output, std::size_t frame,
                             const float* levels, float amplitude, std::uint64_t first, std::size_t count) {
    const std::uint64_t last = read.source_frames - 1;
    const std::size_t source_channels = read.source_channels;
    for (std::size_t k = 0; k < count; ++k) {
        const double position = read_position(read, first + k);
        const auto i0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(position));
        const std::uint64_t i1 = std::min(i0 + 1, last);
        const float fraction = static_cast<float>(position - static_cast<double>(i0));
        const float scaled = amplitude * levels[k];
        for (std::size_t c = 0; c < output.channels; ++c) {
            const std::size_t index = (frame + k) * output.channels + c;
            if (index >= output.size) return;  // so is every later one
            const std::size_t source_channel = source_channels == 1 ? 0 : std::min(c, source_channels - 1);
            const float x0 = read.source[i0 * source_channels + source_channel];
            const float x1 = read.source[i1 * source_channels + source_channel];
            const float gain = c == 0 ? output.left_gain : output.right_gain;
            output.buffer[index] += scaled * gain * (x0 + (x1 - x0) * fraction);
        }
    }
}

// How many of the `count` steps from step `first` on read before `limit`.
// Positions never fall (the step is not negative), so they are one stretch
// from the first.
std::size_t steps_before(const VoiceRead& read, std::uint64_t first, std::size_t count, double limit) {
    const auto before = [&](std::size_t k) { return read_position(read, first + k) < limit; };
    if (count == 0 || before(count - 1)) return count;  // by far the most common answer
    const auto steps = std::views::iota(std::size_t{0}, count - 1);
    return static_cast<std::size_t>(std::ranges::partition_point(steps, before) - steps.begin());
}

}  // namespace

std::size_t steps_before_end(const VoiceRead& read, std::uint64_t first, std::size_t count) {
    return steps_before(read, first, count, read.end);
}

// Compiled for the baseline instruction set, for AVX2, which doubles the
// vectors' width, and for AVX-512, which doubles it again; the program picks
// one when it loads. All do the same operations in the same order (the file
// is built without fused multiply-adds), so their output is the same to the
// last bit.
[[gnu::target_clones("avx512f", "avx2", "default")]] void add_voice_frames(const VoiceRead& read, const VoiceOutput& output,
                                                               std::size_t frame, const float* levels, float amplitude,
                                                               std::uint64_t first, std::size_t count) {
    std::size_t done = 0;
    const std::size_t whole_frames = output.size / std::max<std::size_t>(output.channels, 1);
    if (output.channels == 2 && read.source_channels <= 2 && frame < whole_frames && read.source_frames > 0) {
        // The frames before the source's last one need no care at its edge.
        const double last_frame = static_cast<double>(read.source_frames - 1);
        done = steps_before(read, first, std::min(count, whole_frames - frame), last_frame);
        float* out = output.buffer + frame * 2;
        const int n = static_cast<int>(done);
        if (read.source_channels == 2) {
            add_stereo_frames<2>(read, out, levels, amplitude, output.left_gain, output.right_gain, first, n);
        } else {
            add_stereo_frames<1>(read, out, levels, amplitude, output.left_gain, output.right_gain, first, n);
        }
    }
    if (done < count) {
        add_frames_any_channels(read, output, frame + done, levels + done, amplitude, first + done, count - done);
    }
}

}  // namespace velmora
