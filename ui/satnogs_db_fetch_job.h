// "Fetch from SatNOGS DB...": the fetch run off the user-interface thread
// on an archive path. The job opens its own connection to the archive (WAL
// lets the window read it meanwhile) and tells each page as it is committed,
// so that the window can show the new records while the fetch goes on.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "job_thread.h"
#include "net/satnogs_db_fetch.h"

namespace zelvora {

class SatnogsDbFetchJob : public QObject {
    Q_OBJECT
public:
    explicit SatnogsDbFetchJob(QObject* parent = nullptr);
    // Cancels and waits for the thread: the archive is closed when the job goes.
    ~SatnogsDbFetchJob() override;

    // Starts the fetch of query (its key left empty: the job finds it, in the
    // environment or at keyPath) into the archive at archivePath. False when
    // a fetch is running already.
    bool start(const QString& archivePath, const net::SatnogsDbQuery& query, const QString& keyPath);
    bool isRunning() const;
    // Ends the fetch at its next wait or request; the pages committed stay.
    void cancel();

    // Shortens the waits (tests): the job fetches through these instead of real time.
    void setWaits(std::shared_ptr<net::FetchWaits> waits) { waits_ = std::move(waits); }

signals:
    // After each page's commit: pages committed, frames added, frames the archive held already.
    void pageCommitted(int pages, qint64 added, qint64 alreadyKept);
    // A wait or a retry worth telling on the status line.
    void notice(const QString& text);
    // Once, at the end: ok when everything asked for was fetched; message
    // says what was fetched, or why not (never the key).
    void finished(bool ok, const QString& message);

private:
    std::atomic<bool> cancel_{false};
    JobThread thread_;
    std::shared_ptr<net::FetchWaits> waits_;
};

// "3 pages: 59 frames added, 0 already kept, 1 not telemetry of this satellite".
QString FetchSummaryText(const net::SatnogsDbProgress& progress);

} // namespace zelvora
