#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding). Decoding
// is strict: only the canonical text of some bytes is accepted.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"

namespace velmora {

std::string base64_encode(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace velmora
