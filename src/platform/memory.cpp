#include "platform/memory.h"

#include <cstdint>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Room kept below the caller's frame: ReturnFreedMemory's own calls, and a
// signal handler run meanwhile, use the stack there.
constexpr std::uintptr_t kKeptBelowBytes = 16 * 1024;
// What an ending thread keeps: the calls here and the thread's own end (its
// keys' destructors, its cache of freed blocks), a few frames each.
constexpr std::uintptr_t kKeptBelowAtEndBytes = 4 * 1024;

void ReturnUnusedStack(std::uintptr_t keptBelow) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void *lowest = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &lowest, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known)
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t low = (reinterpret_cast<std::uintptr_t>(lowest) + page - 1) & ~(page - 1);
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < low + keptBelow + page)
        return;
    const std::uintptr_t end = (here - keptBelow) & ~(page - 1);
    // The stack's room below its pages in use is mostly not mapped (the
    // main thread's grows as it is used): the pages that are go, the rest is
    // passed over.
    madvise(reinterpret_cast<void *>(low), end - low, MADV_DONTNEED);
}

} // namespace

void ReturnFreedMemory() {
    malloc_trim(0);
    ReturnUnusedStack(kKeptBelowBytes);
}

void ReturnStackOfEndingThread() { ReturnUnusedStack(kKeptBelowAtEndBytes); }

void OneHeapForAllThreads() { mallopt(M_ARENA_MAX, 1); }

} // namespace platform
