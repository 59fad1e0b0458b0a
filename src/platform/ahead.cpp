#include "platform/ahead.h"

#include "platform/memory.h"

#include <QDBusConnection>

namespace platform {

AheadJob::AheadJob(std::function<void()> job)
    : thread_([job = std::move(job)] {
          job();
          // The stack stays with the C library when the thread ends, for
          // the next thread; the pages a start-up job touched need not.
          ReturnStackOfEndingThread();
      }) {}

AheadJob::~AheadJob() { wait(); }

void AheadJob::wait() {
    if (thread_.joinable())
        thread_.join();
}

void ConnectSessionBus() { QDBusConnection::sessionBus(); }

} // namespace platform
