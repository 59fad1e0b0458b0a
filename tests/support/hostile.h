// The bodies a transfer must survive, as plans for the stream server, and a
// watch on the event loop that tells how long it went without serving a
// timer while a transfer ran.
#pragma once

#include "support/peakmemory.h"
#include "support/streamserver.h"

#include <QElapsedTimer>
#include <QTimer>
#include <vector>

namespace testsupport {

struct HostileBody {
    const char *name;
    StreamServer::Plan plan;
};

// An endless body, a 50 GB announced length, a drip of 1 MB announced (one
// byte every 50 ms), and 1 MB announced cut by a reset after 300 000 bytes.
inline std::vector<HostileBody> HostileBodies() {
    using K = StreamServer::Kind;
    return {
        {"endless body", {K::Endless, 0, 0, 1, 50}},
        {"huge announced length", {K::HugeLength, 50LL * 1000 * 1000 * 1000, 0, 1, 50}},
        {"slow drip", {K::Drip, 1000 * 1000, 0, 1, 50}},
        {"reset in the middle of the body", {K::ResetMidBody, 1000 * 1000, 300000, 1, 50}},
    };
}

// The memory a hostile transfer may add at its worst: its cap and 64 MB.
inline int64_t MemoryAllowance(int64_t cap) {
    return cap + 64LL * 1024 * 1024 + kSanitizerMemory + (kSanitizerMemory ? cap / 8 : 0);
}

// Counts the longest gap between the ticks of a 10 ms timer.
class LoopWatch {
public:
    LoopWatch() {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(10);
    }
    qint64 longestGapMs() const { return std::max(longest_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace testsupport
