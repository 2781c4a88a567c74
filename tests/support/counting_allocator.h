#pragma once
// Replaces the global allocator with one that counts its calls while
// `counting` is set, for tests that prove a path allocates nothing, and
// keeps the bytes held through it, for tests that prove a path's memory
// stays bounded. The replacement may exist once per program: include this
// header from one source file of a test binary only.

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace velmora::testing {
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
// Bytes held through operator new now, and the most held at once since a
// test last set `peak_live_bytes` to `live_bytes`.
inline std::atomic<long> live_bytes{0};
inline std::atomic<long> peak_live_bytes{0};

inline void* counted_allocation(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory) throw std::bad_alloc();
    const long held = live_bytes.fetch_add(static_cast<long>(malloc_usable_size(memory))) +
                      static_cast<long>(malloc_usable_size(memory));
    long peak = peak_live_bytes.load(std::memory_order_relaxed);
    while (held > peak && !peak_live_bytes.compare_exchange_weak(peak, held)) {
    }
    return memory;
}

inline void counted_release(void* memory) {
    if (!memory) return;
    live_bytes.fetch_sub(static_cast<long>(malloc_usable_size(memory)));
    std::free(memory);
}
}  // namespace velmora::testing

void* operator new(std::size_t size) { return velmora::testing::counted_allocation(size); }
void* operator new[](std::size_t size) { return velmora::testing::counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return velmora::testing::counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { velmora::testing::counted_release(memory); }
void operator delete[](void* memory) noexcept { velmora::testing::counted_release(memory); }
void operator delete(void* memory, std::size_t) noexcept { velmora::testing::counted_release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { velmora::testing::counted_release(memory); }
