#include "platform/memory.h"

#include <cstdint>
#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/auxv.h>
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

// Whether a loaded object's code was patched when it was loaded: its pages
// then differ from the file's, and stay.
bool HasTextRelocations(const dl_phdr_info &object) {
    for (int i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object.dlpi_phdr[i];
        if (segment.p_type != PT_DYNAMIC)
            continue;
        for (const auto *entry = reinterpret_cast<const ElfW(Dyn) *>(object.dlpi_addr + segment.p_vaddr);
             entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)))
                return true;
    }
    return false;
}

int UnmapUnwrittenSegments(dl_phdr_info *object, size_t, void *) {
    if (HasTextRelocations(*object))
        return 0;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The kernel's own code for the process (the vDSO) is not a file's.
    const std::uintptr_t kernels = getauxval(AT_SYSINFO_EHDR);
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        const std::uintptr_t start = object->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = start + segment.p_memsz;
        if (kernels && kernels >= start && kernels < end)
            continue;
        // Whole pages of the segment alone.
        const std::uintptr_t from = (start + page - 1) & ~(page - 1);
        const std::uintptr_t to = end & ~(page - 1);
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
    }
    return 0;
}

} // namespace

void UnmapStartPages() { dl_iterate_phdr(UnmapUnwrittenSegments, nullptr); }

void ReturnFreedMemory() {
    malloc_trim(0);
    ReturnUnusedStack(kKeptBelowBytes);
}

void ReturnStackOfEndingThread() { ReturnUnusedStack(kKeptBelowAtEndBytes); }

void OneHeapForAllThreads() { mallopt(M_ARENA_MAX, 1); }

} // namespace platform
