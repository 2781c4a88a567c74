/*
 * Translates a render's format and bit depth into extensions, labels and numbers; the return after
 * each switch covers a value outside the enumerators.
 */
#include "app/render/render_job.h"

namespace velmora {

std::string_view export_format_extension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Wav: return "wav";
        case ExportFormat::Ogg: return "ogg";
        case ExportFormat::Flac: return "flac";
    }
    return "flac";  // the render thread writes any other value as FLAC
}

std::string_view wav_depth_label(WavBitDepth depth) {
    switch (depth) {
        case WavBitDepth::Int16: return "16-bit";
        case WavBitDepth::Int24: return "24-bit";
        case WavBitDepth::Int32: return "32-bit int";
        case WavBitDepth::Float32: return "32f";
    }
    return "32f";
}

// Int32 and Float32 both give 32, so the width alone does not tell them apart; wav_depth_is_int
// does.
std::uint16_t wav_depth_bits(WavBitDepth depth) {
    switch (depth) {
        case WavBitDepth::Int16: return 16;
        case WavBitDepth::Int24: return 24;
        case WavBitDepth::Int32:
        case WavBitDepth::Float32: return 32;
    }
    return 32;
}

bool wav_depth_is_int(WavBitDepth depth) { return depth != WavBitDepth::Float32; }

}  // namespace velmora
