#pragma once
// Counts the calls that may wait for a lock, for tests that prove a
// real-time path only ever tries locks. std::mutex, std::shared_mutex and
// every library's mutexes (the loggers', the plug-ins') lock through these
// POSIX calls; their try forms are left uncounted. The replacement holds for
// the whole program, plug-ins included: include this header from one source
// file of a test binary only. The address sanitizer's runtime intercepts these
// calls itself, so a sanitizer build counts nothing (the plain build does).

#include <pthread.h>

#include <atomic>

namespace velmora::testing {

inline std::atomic<bool> counting_lock_waits{false};
inline std::atomic<long> lock_waits{0};

inline void note_lock_wait() {
    if (counting_lock_waits.load(std::memory_order_relaxed)) lock_waits.fetch_add(1, std::memory_order_relaxed);
}

// The calls that could have waited while `run` ran, on every thread.
template <class Run>
long lock_waits_during(Run&& run) {
    lock_waits = 0;
    counting_lock_waits = true;
    run();
    counting_lock_waits = false;
    return lock_waits.load();
}

}  // namespace velmora::testing

#if !defined(__SANITIZE_ADDRESS__)

// glibc's own functions under their internal names, which the replacements
// below forward to.
extern "C" int velmora_libc_mutex_lock(pthread_mutex_t* mutex);
extern "C" int velmora_libc_rwlock_rdlock(pthread_rwlock_t* lock);
extern "C" int velmora_libc_rwlock_wrlock(pthread_rwlock_t* lock);
__asm__(".symver velmora_libc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver velmora_libc_rwlock_rdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver velmora_libc_rwlock_wrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

// Safe from the first call on: they touch only constant-initialised atomics.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept {
    velmora::testing::note_lock_wait();
    return velmora_libc_mutex_lock(mutex);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
    velmora::testing::note_lock_wait();
    return velmora_libc_rwlock_rdlock(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
    velmora::testing::note_lock_wait();
    return velmora_libc_rwlock_wrlock(lock);
}

#endif  // !defined(__SANITIZE_ADDRESS__)
