/*
 * Connects the File menu's open and close actions, the archive range bar and the live command to
 * the window's archive. It keeps the title bar, the bar's visibility and the close action's
 * enabled state in step with whether an archive is open. Every user command except taking the
 * chart's range first passes Refused, which turns it away while a live session or a load runs.
 * While a live session runs with an archive open, its decoded frames go through a frame sink into
 * a SecondBatches object that a 250 ms timer commits. When the session returns to idle, the last
 * second is committed, handed to the archive for the next load, and the archive is shown merged.
 */
#include "archive_commands.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <cmath>

#include "archive_range_bar.h"
#include "form1_widgets.h"
#include "load_commands.h"
#include "qt_text.h"
#include "status_line.h"
#include "user_messages.h"
#include "window_archive.h"

namespace zelvora {

// The bar has the window as its parent, so the window owns it; it stays hidden until an archive
// opens.
ArchiveCommands::ArchiveCommands(ArchiveParts parts) : parts_(std::move(parts)), bar_(new ArchiveRangeBar(parts_.window)) {
    parts_.window->addToolBar(Qt::TopToolBarArea, bar_);
    bar_->hide();
    parts_.closeAction->setEnabled(false);
    connect(parts_.openAction, &QAction::triggered, this, &ArchiveCommands::OpenArchive_Click);
    connect(parts_.closeAction, &QAction::triggered, this, &ArchiveCommands::CloseArchive_Click);
    connect(bar_, &ArchiveRangeBar::showClicked, this, &ArchiveCommands::ShowRange);
    connect(bar_, &ArchiveRangeBar::wholeMissionClicked, this, &ArchiveCommands::ShowWholeMission);
    connect(bar_, &ArchiveRangeBar::chartRangeClicked, this, &ArchiveCommands::TakeChartRange);
    connect(parts_.live, &LiveCommand::phaseChanged, this, &ArchiveCommands::LivePhaseChanged);
    // A second's frames are committed soon after it has run.
    liveCommitTimer_.setInterval(250);
    // Once a commit has failed the timer does nothing more, so the error is reported once, on the
    // tick where Failed first turns true.
    connect(&liveCommitTimer_, &QTimer::timeout, this, [this] {
        if (!liveBatches_ || liveBatches_->Failed()) return;
        liveBatches_->CommitWhenDue();
        if (liveBatches_->Failed())
            parts_.status->Show(QString("%1: the live session goes on, but its frames are no longer kept in the archive")
                                    .arg(PathText(liveBatches_->Error())),
                                {PathText(parts_.archive->Path())}, StatusKind::Error);
    });
}

ArchiveCommands::~ArchiveCommands() {
    // The second under way is kept: the session's frames are never lost to a closing window.
    if (liveBatches_) liveBatches_->CommitWhenDue(true);
    // The sink holds a raw pointer into liveBatches_, which is destroyed with this object, so the
    // live command must stop calling it.
    parts_.live->SetFrameSink({});
}

bool ArchiveCommands::Refused() {
    if (parts_.live->IsActive()) {
        parts_.status->Show(kArchiveWhileLive, {}, StatusKind::Refusal);
        return true;
    }
    if (parts_.loads->IsLoading()) {
        parts_.status->Show(kArchiveWhileLoading, {}, StatusKind::Refusal);
        return true;
    }
    return false;
}

void ArchiveCommands::OpenArchive_Click() {
    parts_.status->UserActs();
    if (Refused()) return;
    // The dialog starts in the open archive's folder, otherwise in the folder startFolder gives.
    const QString folder = parts_.archive->IsOpen() ? QFileInfo(PathText(parts_.archive->Path())).absolutePath()
                                                    : parts_.startFolder();
    const QString chosen = parts_.messages->AskArchivePath(parts_.window, "Open Archive", folder);
    if (!chosen.isEmpty()) OpenArchive(chosen);
}

bool ArchiveCommands::OpenArchive(const QString& path, bool show) {
    if (Refused()) return false;
    // The absolute path in bytes is what Open, KeepFromExports and the error message all receive.
    const std::string bytes = PathBytes(QFileInfo(path).absoluteFilePath());
    std::string error;
    if (!parts_.archive->Open(bytes, error)) {
        // On failure the status line tells whether the archive open before stays open or none is.
        const QString kept = parts_.archive->IsOpen()
                                 ? QString("the archive %1 stays open").arg(PathText(parts_.archive->Path()))
                                 : QString("no archive is open");
        parts_.status->Show(QString("%1; %2").arg(PathText(error), kept), {PathText(bytes)}, StatusKind::Error);
        return false;
    }
    parts_.session->KeepFromExports(bytes);
    // Empty bounds clear both boxes, so a newly opened archive shows its whole mission.
    bar_->SetRange({});
    bar_->show();
    parts_.closeAction->setEnabled(true);
    UpdateTitle();
    emit archiveChanged();
    if (show) parts_.loads->ShowArchive();
    return true;
}

void ArchiveCommands::CloseArchive_Click() {
    parts_.status->UserActs();
    // Closing with no archive open does nothing and shows no refusal.
    if (!parts_.archive->IsOpen() || Refused()) return;
    const QString name = PathText(parts_.archive->Path());
    parts_.archive->Close();
    bar_->hide();
    parts_.closeAction->setEnabled(false);
    UpdateTitle();
    emit archiveChanged();
    parts_.status->Show(QString("The archive %1 is closed; its records stay on show until the next open command").arg(name),
                        {name}, StatusKind::Answer);
}

void ArchiveCommands::LoadEnded() {
    if (parts_.archive->IsOpen()) parts_.session->NameRecordsAfter(parts_.archive->Path());
}

void ArchiveCommands::ShowRange() {
    parts_.status->UserActs();
    if (!parts_.archive->IsOpen() || Refused()) return;
    QString error;
    const std::optional<archive::TimeRange> range = bar_->Range(error);
    // A bad box text, or From not before To, ends here with a refusal; the archive's range stays
    // as it was.
    if (!range) {
        parts_.status->Show(error, {}, StatusKind::Refusal);
        return;
    }
    parts_.archive->SetRange(*range);
    parts_.loads->ShowArchive();
}

void ArchiveCommands::ShowWholeMission() {
    bar_->SetRange({});
    ShowRange();
}

void ArchiveCommands::TakeChartRange() {
    parts_.status->UserActs();
    const std::optional<std::pair<double, double>> seconds = parts_.chartTimeRange();
    if (!seconds) {
        parts_.status->Show("The chart's horizontal axis shows record numbers: tick T for reception times, "
                            "then zoom to the range to take",
                            {}, StatusKind::Refusal);
        return;
    }
    // A chart showing 100.4 to 102.7 seconds becomes 100000 to 103000 ms: the whole seconds 100,
    // 101 and 102.
    bar_->SetRange(WholeSecondsOf(*seconds));
    ShowRange();
}

void ArchiveCommands::LivePhaseChanged(LiveCommand::Phase phase) {
    WindowArchive& archive = *parts_.archive;
    if (phase != LiveCommand::Phase::Idle) {
        // Any phase other than Idle starts batching, but only once per session and only with an
        // archive open; a session started before an archive opened is not kept.
        if (liveBatches_ || !archive.IsOpen()) return;
        liveBatches_ = std::make_unique<archive::SecondBatches>(
            archive.Engine(),
            archive::ReceptionSource{std::string(), archive::SourceKind::Live, Latin1Bytes(parts_.live->Address())});
        parts_.live->SetFrameSink([batches = liveBatches_.get()](const DecodedFrame& frame) { batches->Add(frame); });
        archive.ForgetRecordFrames();
        liveCommitTimer_.start();
        return;
    }
    if (!liveBatches_) return;
    // The timer stops and the sink is cleared before the final commit, so no frame arrives after
    // it and no timer tick runs against the batches reset below.
    liveCommitTimer_.stop();
    parts_.live->SetFrameSink({});
    // True commits the second still under way, as the destructor does.
    liveBatches_->CommitWhenDue(true);
    // The error text stays empty when every commit succeeded.
    archive.CarryIntoNextLoad(liveBatches_->Added(), liveBatches_->Failed() ? PathText(liveBatches_->Error()) : QString());
    liveBatches_.reset();
    // The session's frames now show merged with everything kept before.
    parts_.loads->ShowArchive();
}

void ArchiveCommands::UpdateTitle() {
    const QString plain(kForm1Caption);
    parts_.window->setWindowTitle(parts_.archive->IsOpen() ? plain + "Archive " + PathText(parts_.archive->Path())
                                                           : plain);
}

} // namespace zelvora
