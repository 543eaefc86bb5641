/*
 * Runs the File menu's SatNOGS DB fetch. Fetch_Click refuses while a fetch runs or no archive is
 * open, asks for the request, stores the NORAD id in conf.ini, starts the job and opens a progress
 * dialog whose Cancel cancels the job. Committed pages update the dialog and show the archive
 * anew, and Finished closes the dialog and keeps its message. ShowArchive and LoadEnded share
 * showPending_ and finalMessage_: a showing asked for during a load runs once after it, and the
 * fetch's summary then replaces the archive's status.
 */
#include "satnogs_db_command.h"

#include <QAction>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "conf_file.h"
#include "load_commands.h"
#include "qt_text.h"
#include "satnogs_db_fetch_job.h"
#include "status_line.h"
#include "window_archive.h"

namespace zelvora {

std::optional<SatnogsDbRequest> QtSatnogsDbQuestion::Ask(QWidget* parent, std::optional<std::int64_t> lastNorad,
                                                         const QString& keyPath) {
    SatnogsDbDialog dialog(lastNorad, keyPath, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Request();
}

SatnogsDbCommand::SatnogsDbCommand(SatnogsDbParts parts)
    : parts_(std::move(parts)), job_(std::make_unique<SatnogsDbFetchJob>()) {
    if (parts_.waits) job_->setWaits(parts_.waits);
    connect(parts_.action, &QAction::triggered, this, &SatnogsDbCommand::Fetch_Click);
    connect(job_.get(), &SatnogsDbFetchJob::pageCommitted, this, &SatnogsDbCommand::PageCommitted);
    connect(job_.get(), &SatnogsDbFetchJob::notice, this,
            [this](const QString& text) { parts_.status->Show(text, {}, StatusKind::Routine); });
    connect(job_.get(), &SatnogsDbFetchJob::finished, this, &SatnogsDbCommand::Finished);
    // The action starts enabled only when an archive is already open.
    ArchiveChanged();
}

// The job cancels and waits for its thread: the pages committed stay.
SatnogsDbCommand::~SatnogsDbCommand() = default;

bool SatnogsDbCommand::IsRunning() const { return job_->isRunning(); }

void SatnogsDbCommand::ArchiveChanged() { parts_.action->setEnabled(parts_.archive->IsOpen() || IsRunning()); }

void SatnogsDbCommand::Fetch_Click() {
    parts_.status->UserActs();
    if (IsRunning()) {
        parts_.status->Show(kFetchRunning, {}, StatusKind::Refusal);
        // progress_ is a QPointer, so it reads null once the dialog has closed and deleted itself.
        if (progress_) progress_->raise();
        return;
    }
    if (!parts_.archive->IsOpen()) {
        parts_.status->Show(kFetchNeedsArchive, {}, StatusKind::Refusal);
        return;
    }
    const std::optional<SatnogsDbRequest> request = parts_.question->Ask(parts_.window, parts_.lastNorad, parts_.keyPath);
    if (!request) return;
    // The id is remembered before the fetch starts, so it is prefilled next time even if start
    // fails.
    parts_.lastNorad = request->norad;
    // An unwritable conf.ini only loses the satellite for the next time.
    WriteConfSetting(parts_.confPath, "NORAD_ID", std::to_string(request->norad));

    net::SatnogsDbQuery query;
    if (!parts_.baseUrl.empty()) query.baseUrl = parts_.baseUrl;
    query.norad = request->norad;
    query.from = request->from;
    query.to = request->to;
    // start returns false when a fetch is already running; then no dialog appears.
    if (!job_->start(PathText(parts_.archive->Path()), query, parts_.keyPath)) return;

    progress_ = new QProgressDialog(QString("Fetching satellite %1 from the SatNOGS DB ...").arg(request->norad),
                                    "&Cancel", 0, 0, parts_.window);
    progress_->setObjectName("SatnogsDbProgress");
    progress_->setWindowTitle("Fetch from SatNOGS DB");
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->setMinimumDuration(0);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        job_->cancel();
        parts_.status->Show("Stopping the fetch: the pages fetched so far stay in the archive ...", {},
                            StatusKind::Answer);
    });
    progress_->show();
    parts_.status->Show(QString("Fetching satellite %1 from the SatNOGS DB ...").arg(request->norad), {},
                        StatusKind::Answer);
}

void SatnogsDbCommand::PageCommitted(int pages, qint64 added, qint64 alreadyKept) {
    const QString text = QString("%1 %2: %3 frames added, %4 already kept")
                             .arg(pages)
                             .arg(pages == 1 ? "page" : "pages", GroupedCount(added), GroupedCount(alreadyKept));
    if (progress_) progress_->setLabelText("Fetching from the SatNOGS DB: " + text);
    // The new records show while the fetch goes on.
    if (added > 0) ShowArchive();
}

void SatnogsDbCommand::Finished(bool ok, const QString& message) {
    if (progress_) {
        // Closing it would count as Cancel.
        progress_->blockSignals(true);
        progress_->close();
    }
    parts_.status->Show(message, {}, ok ? StatusKind::Answer : StatusKind::Error);
    if (parts_.archive->IsOpen()) {
        // The message is kept so it can be shown again after the archive's showing, whose own
        // status would replace it.
        finalMessage_.emplace(message, ok ? StatusKind::Answer : StatusKind::Error);
        ShowArchive();
    }
    // With the job ended, the action stays enabled only if an archive is still open.
    ArchiveChanged();
    emit fetchEnded(ok);
}

void SatnogsDbCommand::ShowArchive() {
    if (!parts_.archive->IsOpen()) return;
    // One showing after the load that runs has ended is enough.
    if (parts_.loads->IsLoading()) {
        // Several pages committed during one load set this flag once, giving a single showing.
        showPending_ = true;
        return;
    }
    parts_.loads->ShowArchive();
}

void SatnogsDbCommand::LoadEnded() {
    if (!finalMessage_ && !showPending_) return;
    // After the load's end has been handled whole, its report included.
    QTimer::singleShot(0, this, [this] {
        if (showPending_) {
            showPending_ = false;
            ShowArchive();
            // The fetch's summary waits for this showing's end.
            if (parts_.loads->IsLoading()) return;
        }
        if (finalMessage_) {
            // The fetch's own summary, in place of the archive's.
            parts_.status->Show(finalMessage_->first, {}, finalMessage_->second);
            finalMessage_.reset();
        }
    });
}

} // namespace zelvora
