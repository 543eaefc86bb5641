/*
 * Keeps at most one QThread. Start refuses while it runs; otherwise Start reaps the ended one
 * first. Wait and the destructor join it and delete it.
 */
#include "job_thread.h"

#include <QThread>

namespace zelvora {

JobThread::~JobThread() { Wait(); }

void JobThread::Wait() {
    if (thread_ == nullptr) return;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool JobThread::IsRunning() const { return thread_ != nullptr && thread_->isRunning(); }

bool JobThread::Start(std::function<void()> work) {
    if (IsRunning()) return false;
    Wait();
    thread_ = QThread::create(std::move(work));
    thread_->start();
    return true;
}

} // namespace zelvora
