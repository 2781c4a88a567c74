/*
 * Slides a frame along the signal, tapers it, transforms it and hands its magnitudes to the
 * callback before moving on. The magnitude buffer is overwritten by the next frame, so a callback
 * that needs the values later must copy them. A separate helper refines a peak's position to a
 * fraction of a bin.
 */
#include "app/media/windowed_fft_frames.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace velmora {

namespace {

struct FftrPlanDeleter {
    void operator()(kiss_fftr_state* plan) const { kiss_fftr_free(plan); }
};

}  // namespace

void for_each_spectrum_frame(std::span<const float> mono, std::size_t frame_size, std::size_t hop,
                             const std::function<void(std::span<const float>)>& each) {
    // kiss_fftr needs an even size, and a zero hop would loop forever.
    if (frame_size < 2 || frame_size % 2 != 0 || hop == 0 || mono.size() < frame_size) return;
    std::unique_ptr<kiss_fftr_state, FftrPlanDeleter> plan(
        kiss_fftr_alloc(static_cast<int>(frame_size), 0, nullptr, nullptr));
    if (!plan) return;
    std::vector<float> window(frame_size);
    const double span = static_cast<double>(frame_size - 1);
    for (std::size_t i = 0; i < frame_size; ++i) {
        // Dividing by frame_size - 1 brings both ends to zero: size 4 gives 0, 0.75, 0.75, 0.
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / span));
    }
    std::vector<float> frame(frame_size);
    std::vector<kiss_fft_cpx> bins(frame_size / 2 + 1);
    std::vector<float> magnitudes(frame_size / 2 + 1);
    for (std::size_t start = 0; start + frame_size <= mono.size(); start += hop) {
        for (std::size_t i = 0; i < frame_size; ++i) frame[i] = mono[start + i] * window[i];
        kiss_fftr(plan.get(), frame.data(), bins.data());
        for (std::size_t k = 0; k < bins.size(); ++k) magnitudes[k] = std::hypot(bins[k].r, bins[k].i);
        each(magnitudes);
    }
}

float parabolic_peak_offset(float before, float at, float after) {
    // Tiny floors keep the logarithms finite next to exact zeros.
    const double a = std::log(std::max(static_cast<double>(before), 1e-30));
    const double b = std::log(std::max(static_cast<double>(at), 1e-30));
    const double c = std::log(std::max(static_cast<double>(after), 1e-30));
    const double curvature = a - 2.0 * b + c;
    // The negated test also catches NaN, besides flat or valley shapes. Magnitudes 1, 4, 2 give
    // curvature -2.08 and offset 0.17, towards the larger neighbour.
    if (!(curvature < 0.0)) return 0.0f;
    return static_cast<float>(std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5));
}

}  // namespace velmora
