#include "platform/ahead.h"

#include <QDBusConnection>

namespace platform {

AheadJob::AheadJob(std::function<void()> job) : thread_(std::move(job)) {}

AheadJob::~AheadJob() { wait(); }

void AheadJob::wait() {
    if (thread_.joinable())
        thread_.join();
}

void ConnectSessionBus() { QDBusConnection::sessionBus(); }

} // namespace platform
