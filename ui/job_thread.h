// The thread of a job that runs beside the window (a fetch, an export): one
// run at a time, the thread of the last run kept until the next starts or
// the job goes, so that a run's end can still be waited for.
#pragma once

#include <functional>

class QThread;

namespace zelvora {

class JobThread {
public:
    JobThread() = default;
    // Waits for a run that has not ended: the job asks it to stop first.
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Runs `work` on a thread of its own; false while a run goes on.
    bool Start(std::function<void()> work);
    bool IsRunning() const;
    // Returns when the last run has ended (at once when none was started).
    void Wait();

private:
    QThread* thread_ = nullptr;
};

} // namespace zelvora
