/*
 * Runs one fetch at a time on a JobThread. start copies the paths, query and waits into the
 * thread's closure, and the thread finds the key, opens its own archive, fetches and reports
 * through pageCommitted, notice and finished. cancel_ is shared with the fetch through its hooks;
 * the destructor sets it before waiting.
 */
#include "satnogs_db_fetch_job.h"

#include "net/satnogs_db_key.h"

namespace zelvora {

QString FetchSummaryText(const net::SatnogsDbProgress& progress) {
    return QStringLiteral("%1 pages: %2 frames added, %3 already kept, %4 not telemetry of this satellite")
        .arg(progress.pages)
        .arg(progress.framesAdded)
        .arg(progress.alreadyKept)
        .arg(progress.notTelemetry);
}

SatnogsDbFetchJob::SatnogsDbFetchJob(QObject* parent) : QObject(parent) {}

SatnogsDbFetchJob::~SatnogsDbFetchJob() {
    cancel();
    // Waiting keeps the thread from emitting through an object that is being destroyed.
    thread_.Wait();
}

bool SatnogsDbFetchJob::isRunning() const { return thread_.IsRunning(); }

void SatnogsDbFetchJob::cancel() { cancel_ = true; }

bool SatnogsDbFetchJob::start(const QString& archivePath, const net::SatnogsDbQuery& query, const QString& keyPath) {
    if (isRunning()) return false;
    // Reset here so that a cancel left from an earlier fetch does not stop this one.
    cancel_ = false;
    const std::string path = archivePath.toStdString();
    const std::string keyFile = keyPath.toStdString();
    // Waits set by setWaits are shared with the thread; otherwise each start makes fresh real
    // waits.
    std::shared_ptr<net::FetchWaits> waits = waits_ ? waits_ : std::make_shared<net::RealWaits>();
    // Everything the thread uses is its own copy; it reports through queued signals only.
    return thread_.Start([this, path, keyFile, query, waits] {
        const net::KeyLookup key = net::FindSatnogsDbKey(keyFile);
        // Without a key, finished is emitted at once with the lookup's error and nothing is
        // fetched.
        if (!key.key) {
            emit finished(false, QString::fromStdString(key.error));
            return;
        }
        net::SatnogsDbQuery keyed = query;
        keyed.key = *key.key;
        std::string error;
        const std::unique_ptr<archive::MissionArchive> archive = archive::MissionArchive::Open(path, error);
        if (!archive) {
            emit finished(false, QString::fromStdString(error));
            return;
        }
        net::SatnogsDbHooks hooks;
        hooks.cancel = &cancel_;
        hooks.pageCommitted = [this](const net::SatnogsDbProgress& progress) {
            emit pageCommitted(progress.pages, progress.framesAdded, progress.alreadyKept);
        };
        hooks.notice = [this](std::string_view text) { emit notice(QString::fromStdString(std::string(text))); };
        const net::SatnogsDbResult result = net::FetchSatnogsDb(*archive, keyed, *waits, hooks);
        const QString summary = FetchSummaryText(result.progress);
        // Complete is tested before cancelled; a failed fetch's error is followed by the summary
        // in brackets.
        if (result.complete) emit finished(true, summary);
        else if (result.cancelled) emit finished(false, QStringLiteral("Cancelled after ") + summary);
        else emit finished(false, QString::fromStdString(result.error) + QStringLiteral(" (") + summary + QStringLiteral(")"));
    });
}

} // namespace zelvora
