#pragma once
// Whether the tests run in the AddressSanitizer build, whose allocator
// behaves differently where memory runs out: its operator new aborts
// instead of throwing std::bad_alloc, and it cannot even start under a
// limit on the data segment (it reserves terabytes of shadow memory).

namespace velmora::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace velmora::testing
