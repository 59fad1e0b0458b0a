// Start-up work that can run beside the main thread: loading a library's own
// configuration, connecting to a peer. Each job runs on a thread of its own
// from construction; wait(), or the destructor, waits for it to end.
#pragma once

#include <functional>
#include <thread>

namespace platform {

class AheadJob {
public:
    explicit AheadJob(std::function<void()> job);
    ~AheadJob();
    AheadJob(const AheadJob &) = delete;
    AheadJob &operator=(const AheadJob &) = delete;
    // Waits for the job; at once when it has ended or was waited for before.
    void wait();

private:
    std::thread thread_;
};

// Connects the session bus of the user (D-Bus), which the program's link
// service, its single-instance channel and the desktop's tray and
// accessibility bridges use. The connection is shared by the whole process:
// done ahead, the first user on the main thread finds it ready instead of
// waiting for the bus. Needs the application object; call from a job.
void ConnectSessionBus();

} // namespace platform
