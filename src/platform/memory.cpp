#include "platform/memory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <vector>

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
    // Neighbouring mappings that may all go are given back in one call: each
    // call costs the other processors a flush of their address caches, which
    // is dear where the machine is virtual, and the segments of one library
    // lie side by side. Should the call fail, each goes on its own.
    struct Piece {
        unsigned long start, end;
        qint64 resident;
    };
    std::vector<Piece> run;
    const auto giveBack = [](const Piece &p) {
        return ::madvise(reinterpret_cast<void *>(p.start), p.end - p.start, MADV_DONTNEED) == 0;
    };
    const auto endRun = [&] {
        qint64 resident = 0;
        for (const Piece &p : run)
            resident += p.resident;
        if (resident > 0) {
            if (giveBack({run.front().start, run.back().end, resident})) {
                dropped += resident;
            } else {
                for (const Piece &p : run)
                    if (p.resident > 0 && giveBack(p))
                        dropped += p.resident;
            }
        }
        run.clear();
    };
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
            if (!candidate || kb != 0) {
                endRun();
            } else {
                if (!run.empty() && run.back().end != start)
                    endRun();
                run.push_back({start, end, resident});
            }
            candidate = false;
        }
    }
    endRun();
    std::fclose(maps);
    return dropped;
}

} // namespace platform
