#pragma once
// Counts every call to the allocator, for tests that prove a path allocates
// and frees nothing, and keeps the bytes held, for tests that prove a path's
// memory stays bounded. Every allocator is seen: malloc, calloc, realloc, the
// aligned forms and free, which operator new and delete go through too. The
// replacement may exist once per program: include this header from one
// source file of a test binary only.
//
// Plain builds replace the C functions themselves and forward to glibc's
// allocator underneath. Under AddressSanitizer the sanitizer owns malloc, so
// the count comes from its allocation hooks instead, which it calls for
// every allocator as well.

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace velmora::testing {

// Set: every thread's calls count.
inline std::atomic<bool> counting{false};
// Set: the calls of the threads marked `on_audio_side` count, and only theirs,
// so the main thread may edit (and allocate) while the audio side is counted.
inline std::atomic<bool> counting_audio_side{false};
inline thread_local bool on_audio_side = false;

inline std::atomic<long> allocations{0};  // blocks asked for (a realloc that asks for one included)
inline std::atomic<long> releases{0};     // blocks handed back (a realloc that moves or frees one included)
// Bytes held through the allocator now, and the most held at once since a
// test last set `peak_live_bytes` to `live_bytes`.
inline std::atomic<long> live_bytes{0};
inline std::atomic<long> peak_live_bytes{0};

inline bool counted_now() {
    return counting.load(std::memory_order_relaxed) ||
           (on_audio_side && counting_audio_side.load(std::memory_order_relaxed));
}

inline void note_held(long bytes) {
    const long held = live_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long peak = peak_live_bytes.load(std::memory_order_relaxed);
    while (held > peak && !peak_live_bytes.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}

inline void note_allocation(long bytes) {
    if (counted_now()) allocations.fetch_add(1, std::memory_order_relaxed);
    note_held(bytes);
}

inline void note_release(long bytes) {
    if (counted_now()) releases.fetch_add(1, std::memory_order_relaxed);
    live_bytes.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace velmora::testing

#if defined(__SANITIZE_ADDRESS__)

// Called by the sanitizer's allocator for every block it hands out or takes
// back, on the thread that asks; declared weak in its runtime.
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* memory);

extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t size) {
    velmora::testing::note_allocation(static_cast<long>(size));
}

extern "C" void __sanitizer_free_hook(const volatile void* memory) {
    velmora::testing::note_release(static_cast<long>(__sanitizer_get_allocated_size(memory)));
}

#else

// glibc's own allocator, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace velmora::testing {

inline long usable_bytes(void* memory) { return memory ? static_cast<long>(malloc_usable_size(memory)) : 0; }

inline void* noted_allocation(void* memory) {
    if (memory) note_allocation(usable_bytes(memory));
    return memory;
}

}  // namespace velmora::testing

// Replacing these is safe from the first call on: they touch only constant-
// initialised atomics and a thread-local flag of the executable itself.
extern "C" void* malloc(std::size_t size) noexcept {
    return velmora::testing::noted_allocation(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    return velmora::testing::noted_allocation(__libc_calloc(count, size));
}

extern "C" void* realloc(void* memory, std::size_t size) noexcept {
    using namespace velmora::testing;
    const long old_bytes = usable_bytes(memory);
    void* moved = __libc_realloc(memory, size);
    // A failed realloc keeps the old block; a zero size frees it.
    if (memory && (moved || size == 0)) note_release(old_bytes);
    return noted_allocation(moved);
}

extern "C" void free(void* memory) noexcept {
    if (!memory) return;
    velmora::testing::note_release(velmora::testing::usable_bytes(memory));
    __libc_free(memory);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return velmora::testing::noted_allocation(__libc_memalign(alignment, size));
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return velmora::testing::noted_allocation(__libc_memalign(alignment, size));
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* memory = velmora::testing::noted_allocation(__libc_memalign(alignment, size));
    if (!memory) return ENOMEM;
    *out = memory;
    return 0;
}

extern "C" void* valloc(std::size_t size) noexcept { return velmora::testing::noted_allocation(__libc_valloc(size)); }

extern "C" void* pvalloc(std::size_t size) noexcept {
    return velmora::testing::noted_allocation(__libc_pvalloc(size));
}

#endif

// operator new and delete go through malloc and free, where they are counted.
namespace velmora::testing {

inline void* allocate_or_throw(std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory) throw std::bad_alloc();
    return memory;
}

}  // namespace velmora::testing

void* operator new(std::size_t size) { return velmora::testing::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return velmora::testing::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
