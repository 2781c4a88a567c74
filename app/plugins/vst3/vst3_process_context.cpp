/*
 * Derives the musical position and the start of the current bar from the transport's sample
 * position and tempo, keeping nothing between calls.
 */
#include "app/plugins/vst3/vst3_process_context.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr std::int32_t kBeatsPerBar = 4;
constexpr std::int32_t kBeatUnit = 4;
}  // namespace

vst3::ProcessContext vst3_process_context(const BlockTransport& transport) {
    using vst3::ProcessContext;
    ProcessContext context{};
    context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kBarPositionValid | (transport.playing ? ProcessContext::kPlaying : 0u);
    context.sample_rate = transport.sample_rate;
    context.project_time_samples = transport.position_samples;
    context.tempo = transport.tempo;
    // At 48000 Hz and tempo 120 a beat lasts 24000 samples; the lower bound of 1 keeps a zero
    // tempo from dividing by zero.
    const double samples_per_beat = transport.sample_rate * 60.0 / std::max(transport.tempo, 1.0);
    context.project_time_music = static_cast<double>(transport.position_samples) / samples_per_beat;
    // Beat 9.5 gives floor(2.375) * 4 = 8; floor also puts beat -1 in the bar starting at -4,
    // where truncation would give 0.
    context.bar_position_music = std::floor(context.project_time_music / kBeatsPerBar) * kBeatsPerBar;
    context.time_sig_numerator = kBeatsPerBar;
    context.time_sig_denominator = kBeatUnit;
    return context;
}

}  // namespace velmora
