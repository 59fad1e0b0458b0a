#include "platform/memory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace platform {

void ReturnFreedMemory() { malloc_trim(0); }

qint64 ShedStartupPages() {
    std::FILE *maps = std::fopen("/proc/self/smaps", "re");
    if (!maps)
        return -1;
    qint64 dropped = 0;
    // The mapping whose fields are being read.
    unsigned long start = 0, end = 0;
    bool candidate = false;
    qint64 resident = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        char perms[8] = {}, device[32] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %n", &from, &to, perms, &offset, device, &inode, &pathAt) >= 6 &&
            std::strlen(perms) == 4) {
            start = from;
            end = to;
            resident = 0;
            // A file (not a device) that this mapping cannot write.
            candidate = inode != 0 && perms[1] != 'w' && std::strncmp(line + pathAt, "/dev/", 5) != 0;
            continue;
        }
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
            resident = kb;
        } else if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1) {
            // Its fields are all known once its private pages are.
            if (candidate && kb == 0 && resident > 0 &&
                ::madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED) == 0)
                dropped += resident;
            candidate = false;
        }
    }
    std::fclose(maps);
    return dropped;
}

} // namespace platform
