#pragma once
// One Ogg Vorbis stream being encoded: libvorbis analysis at a VBR quality,
// framed into Ogg pages by libogg. The three header packets stand on pages
// of their own before any audio; `finish` ends the stream with an
// end-of-stream page. Every finished page is appended to a byte buffer.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

class VorbisEncoder {
public:
    // Fails with "Vorbis encoder init failed: {code}" when libvorbis refuses
    // the channel count, rate or quality.
    static Result<VorbisEncoder> open(int channels, std::uint32_t sample_rate, float quality, int serial_number);

    VorbisEncoder(VorbisEncoder&&) noexcept;
    VorbisEncoder& operator=(VorbisEncoder&&) noexcept;
    ~VorbisEncoder();

    // Interleaved signed 16-bit samples; fails with "Vorbis encode failed: {code}".
    Result<void> encode(std::span<const std::int16_t> interleaved);
    // Marks the end of the stream; fails with "Vorbis flush failed: {code}".
    Result<void> finish();

    // The bytes of the pages finished so far, leaving the buffer empty.
    std::vector<std::uint8_t> take_bytes();

private:
    // libvorbis's states point at one another, so they live on the heap
    // and stay put when the encoder moves.
    struct State;
    explicit VorbisEncoder(std::unique_ptr<State> state);

    int drain();  // 0 or libvorbis's / libogg's negative code

    std::unique_ptr<State> state_;
};

}  // namespace velmora
