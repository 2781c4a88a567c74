#pragma once
// Magnitude spectra of successive Hann-windowed frames of a signal, the one
// transform loop the key and fine-pitch estimators share.

#include <cstddef>
#include <functional>
#include <span>

namespace velmora {

// For frame starts 0, hop, 2 hop, ... while the frame fits: `each` receives
// the magnitudes of bins 0 .. frame_size / 2 (unnormalised). frame_size is
// even; one transform plan and one buffer serve every frame.
void for_each_spectrum_frame(std::span<const float> mono, std::size_t frame_size, std::size_t hop,
                             const std::function<void(std::span<const float>)>& each);

// The nearest-bin offset of a peak at bin k from the parabola through the
// log magnitudes of k - 1, k and k + 1, within -0.5 .. 0.5. A Hann window's
// main lobe is close to a Gaussian, whose logarithm is a parabola.
float parabolic_peak_offset(float before, float at, float after);

}  // namespace velmora
