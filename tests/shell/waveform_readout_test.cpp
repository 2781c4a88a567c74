// The transport bar's debug read-out of the waveform caches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/transport_bar_text.h"
#include "support/sandboxed_app.h"

namespace velmora {
namespace {

class WaveformReadout : public testing::SandboxedApp {};

using testing::transport_bar_text;

TEST_F(WaveformReadout, CountsFilesAndMegabytesOfBothCaches) {
    app.clip_caches.waveform_peaks_cache.store("a.wav", PeakList(768), {});
    app.clip_caches.waveform_peaks_cache.store("b.wav", PeakList(512 * 1024), {});
    app.clip_caches.waveform_bands_cache.store("a.wav", BandList(768), {});
    // A remembered failure holds no picture.
    app.clip_caches.waveform_bands_cache.store("c.wav", std::nullopt, {});

    app.window.debug_hitboxes = true;
    // 4 × (768 + 524288) bytes is 2.0 MB; 12 × 768 bytes 0.0 MB.
    EXPECT_NE(transport_bar_text(app).find("Waveforms: 2 | 2.0 MB | Colors: 1 | 0.0 MB"), std::string::npos);
    app.window.debug_hitboxes = false;
    EXPECT_EQ(transport_bar_text(app).find("Waveforms:"), std::string::npos);
}

}  // namespace
}  // namespace velmora
