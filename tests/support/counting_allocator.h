#pragma once
// Replaces the global allocator with one that counts its calls while
// `counting` is set, for tests that prove a path allocates nothing. The
// replacement may exist once per program: include this header from one
// source file of a test binary only.

#include <atomic>
#include <cstdlib>
#include <new>

namespace velmora::testing {
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

inline void* counted_allocation(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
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
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
