/*
 * Decodes a clip, folds its channels into one and runs three independent estimators over that same
 * mono signal.
 */
#include "app/media/clip_analysis.h"

#include "app/media/audio_decode.h"

namespace velmora {

std::vector<float> mix_to_mono(std::span<const float> interleaved, std::size_t channels) {
    if (channels < 2) return {interleaved.begin(), interleaved.end()};
    std::vector<float> mono;
    mono.reserve(interleaved.size() / channels);
    // Stops where a whole frame no longer fits: 5 samples in 2 channels give frames at 0 and 2,
    // and the fifth is left out.
    for (std::size_t start = 0; start + channels <= interleaved.size(); start += channels) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) sum += interleaved[start + c];
        mono.push_back(sum / static_cast<float>(channels));
    }
    return mono;
}

Result<ClipAnalysis> analyze_clip_audio(const std::filesystem::path& path) {
    Result<DecodedAudio> decoded = decode_audio_file(path);
    if (!decoded) return fail(decoded.error());
    // Past this check the mix can still be empty, when there are fewer samples than channels.
    if (decoded->samples.empty() || decoded->sample_rate == 0 || decoded->channels == 0) {
        return fail("unsupported audio file");
    }
    const std::vector<float> mono = mix_to_mono(decoded->samples, decoded->channels);
    const std::uint32_t rate = decoded->sample_rate;
    return ClipAnalysis{estimate_tempo(mono, rate), estimate_key(mono, rate), estimate_fine_pitch(mono, rate)};
}

}  // namespace velmora
