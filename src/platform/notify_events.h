#pragma once

#include <cerrno>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

// Hands every event the inotify descriptor notify (opened non-blocking) holds
// now to onEvent(const inotify_event &), in order. Only what is there now:
// events that come meanwhile are taken the next time.
template <typename OnEvent> void takeNotifyEvents(int notify, OnEvent &&onEvent) {
    alignas(struct inotify_event) char buffer[4096];
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event)) + event->len;
            onEvent(*event);
        }
    }
}

} // namespace platform
