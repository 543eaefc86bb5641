/*
 * Runs the "Export to InfluxDB" command from the click to the outcome. The click handler refuses
 * while a job runs or the tables may change, then asks the question for a target and builds an
 * InfluxExportSource from the window's state. When the records come from an archive, that source
 * also carries the archive's frames and range. It then starts the one job on a file path or on a
 * parsed server target. A window-modal progress dialog, held through a QPointer, shows the job's
 * progress and notice signals and forwards Cancel; Finished closes it and puts the job's message
 * on the status line.
 */
#include "influx_export_command.h"

#include <QProgressDialog>

#include "export_commands.h"
#include "influx_export_job.h"
#include "qt_text.h"
#include "status_line.h"
#include "user_messages.h"
#include "window_archive.h"

namespace zelvora {

// Returns nullopt unless the dialog was accepted, and accept() has already checked a server URL by
// then.
std::optional<InfluxExportRequest> QtInfluxExportQuestion::Ask(QWidget* parent, const QString& lastUrl,
                                                               InfluxPoints points) {
    InfluxExportDialog dialog(lastUrl, points, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Request();
}

// The job is owned here rather than parented, and these connections are made once, so every later
// run reports to the same slots.
InfluxExportCommand::InfluxExportCommand(InfluxExportParts parts)
    : parts_(std::move(parts)), job_(std::make_unique<InfluxExportJob>()) {
    connect(job_.get(), &InfluxExportJob::progress, this, &InfluxExportCommand::Progress);
    connect(job_.get(), &InfluxExportJob::finished, this, &InfluxExportCommand::Finished);
    // A notice, such as a retry wait, goes both to the dialog's label (when one is open) and to
    // the status line.
    connect(job_.get(), &InfluxExportJob::notice, this, [this](const QString& text) {
        if (progress_) progress_->setLabelText(text);
        parts_.status->Show(text, {}, StatusKind::Routine);
    });
}

InfluxExportCommand::~InfluxExportCommand() = default;

bool InfluxExportCommand::IsRunning() const { return job_->isRunning(); }

// A second click while a job runs is refused and raises the open progress dialog, so the user sees
// where the running export stands.
void InfluxExportCommand::ExportInflux_Click() {
    parts_.status->UserActs();
    if (IsRunning()) {
        parts_.status->Show(kInfluxExportRunning, {}, StatusKind::Refusal);
        if (progress_) progress_->raise();
        return;
    }
    if (const QString changing = parts_.tablesChanging(); !changing.isEmpty()) {
        parts_.status->Show(changing, {}, StatusKind::Refusal);
        return;
    }
    // From an archive each reception is a point of its own, with its station.
    const archive::RecordFrames* frames = parts_.archive->FramesOfRecords(*parts_.state);
    // A non-null frames pointer means an archive is on show, so the dialog words the export as one
    // point per reception; otherwise as one per record.
    const std::optional<InfluxExportRequest> request =
        parts_.question->Ask(parts_.window, lastUrl_, frames ? InfluxPoints::PerReception : InfluxPoints::PerRecord);
    if (!request) return;

    InfluxExportSource source;
    source.state = parts_.state;
    source.sources = *parts_.sources;
    if (frames) {
        source.archivePath = parts_.archive->Path();
        source.frames = *frames;
        source.range = {parts_.archive->Range().from, parts_.archive->Range().to};
    }
    if (request->target == InfluxExportRequest::Target::File) {
        // The inputs are what the session read plus the archive; a save path among them is refused
        // so the export cannot overwrite a file it reads.
        const ExportInputs inputs(*parts_.session, parts_.archive->Path());
        const QString chosen =
            parts_.messages->AskSavePath(parts_.window, kExportInfluxTitle,
                                         inputs.SuggestedPath(".lp", parts_.lastFolder(), "points.lp"),
                                         {"Line Protocol (*.lp)", "Text Files (*.txt)", "All Files (*)"});
        // An empty path means the save dialog was cancelled.
        if (chosen.isEmpty()) return;
        const std::string path = PathBytes(chosen);
        if (inputs.Contains(path)) {
            parts_.status->Show(ExportInputs::Refusal(chosen), {chosen}, StatusKind::Refusal);
            return;
        }
        // where_ is set before the job starts, because Progress and Finished name it in their
        // texts.
        where_ = chosen;
        job_->startFile(std::move(source), path);
    } else {
        // The URL is kept before it is parsed, so even a refused one is offered again next time;
        // accept() parsed it already, and this parse yields the target itself.
        lastUrl_ = request->url;
        net::InfluxTargetParse parse = net::InfluxTargetFromEnvironment(request->url.toStdString());
        if (!parse.target) {
            parts_.status->Show(InfluxUrlErrorText(parse.error), {}, StatusKind::Refusal);
            return;
        }
        where_ = QString::fromStdString(parse.target->server);
        job_->startServer(std::move(source), std::move(*parse.target));
    }

    const QString text = QString("Writing the points to %1 ...").arg(where_);
    // A range of 0 to 0 shows a busy bar until the first Progress sets a maximum.
    progress_ = new QProgressDialog(text, "&Cancel", 0, 0, parts_.window);
    progress_->setObjectName("InfluxProgress");
    progress_->setWindowTitle(kExportInfluxTitle);
    // Deleting on close clears the QPointer, which is why Progress, the notice handler and
    // Finished test progress_ first.
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    // The job reads the tables: nothing in the window may change them meanwhile.
    progress_->setWindowModality(Qt::WindowModal);
    // Without these, reaching the maximum would close or reset the dialog before the job has
    // reported its outcome; a minimum duration of 0 shows it at once.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    // Cancel only raises the job's flag; the outcome still arrives through Finished.
    connect(progress_, &QProgressDialog::canceled, this, [this] {
        job_->cancel();
        parts_.status->Show("Stopping the export to InfluxDB ...", {}, StatusKind::Answer);
    });
    progress_->show();
    parts_.status->Show(text, {where_}, StatusKind::Answer);
}

// A label reads, for example, "1 point written to X (record 3 of 10)". The counts are clamped
// because the dialog takes int: a total of 3,000,000,000 becomes INT_MAX.
void InfluxExportCommand::Progress(qint64 records, qint64 totalRecords, qint64 points) {
    if (!progress_) return;
    progress_->setLabelText(QString("%1 %2 written to %3 (record %4 of %5)")
                                .arg(GroupedCount(points), points == 1 ? "point" : "points", where_,
                                     GroupedCount(records), GroupedCount(totalRecords)));
    if (progress_->maximum() != totalRecords) progress_->setMaximum(static_cast<int>(std::min<qint64>(totalRecords, INT_MAX)));
    progress_->setValue(static_cast<int>(std::min<qint64>(records, INT_MAX)));
}

void InfluxExportCommand::Finished(bool ok, const QString& message) {
    // Without blocking its signals, the canceled handler would set "Stopping ..." on the status
    // line and overwrite the outcome shown just below.
    if (progress_) {
        // Closing it would count as Cancel.
        progress_->blockSignals(true);
        progress_->close();
    }
    parts_.status->Show(message, {where_}, ok ? StatusKind::Answer : StatusKind::Error);
    emit exportEnded(ok);
}

} // namespace zelvora
