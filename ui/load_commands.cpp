#include "load_commands.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "file_dialog.h"
#include "last_folder.h"
#include "load_progress.h"
#include "load_relay.h"
#include "qt_text.h"
#include "status_line.h"
#include "user_messages.h"
#include "window_reader_events.h"

namespace zelvora {
bool IsSatnogsName(const std::string& path) {
    if (path.size() < 4) return false;
    return AsciiLower(std::string_view(path).substr(path.size() - 4)) == ".csv";
}

LoadCommands::LoadCommands(LoadCommandsParts parts) : parts_(std::move(parts)) {}

LoadCommands::~LoadCommands() {
    // The thread reads into state the window owns: it ends before the window does.
    if (relay_) relay_->Abandon();
    if (thread_.joinable()) thread_.join();
}

void LoadCommands::RunOpenCommand(OpenKind kind) {
    RunCommand(kind, nullptr, [this](LoadEnd end) { CommandEnded(end); });
}

bool LoadCommands::OpenPaths(const std::vector<std::string>& paths) {
    if (loading_) {
        parts_.status->Show(kDropRefusal);
        return false;
    }
    std::vector<std::string> kiss;
    std::vector<std::string> satnogs;
    for (const std::string& path : paths) (IsSatnogsName(path) ? satnogs : kiss).push_back(path);
    LoadDone thenSatnogs = [this, satnogs](LoadEnd end) {
        // A stop asked for during the first load ends both.
        if (satnogs.empty() || end == LoadEnd::Stopped ||
            !RunCommand(OpenKind::Satnogs, &satnogs, [this](LoadEnd last) { CommandEnded(last); }))
            CommandEnded(end);
    };
    if (kiss.empty()) thenSatnogs(LoadEnd::Finished);
    else RunCommand(OpenKind::Kiss, &kiss, std::move(thenSatnogs));
    return true;
}

bool LoadCommands::Reopen(OpenKind kind, const std::string& path) {
    const std::vector<std::string> paths{path};
    return RunCommand(kind, &paths, [this](LoadEnd end) { CommandEnded(end); });
}

void LoadCommands::CommandEnded(LoadEnd end) {
    const bool closing = closeRequested_;
    closeRequested_ = false;
    if (end == LoadEnd::Stopped && closing && parts_.loadStopped) parts_.loadStopped();
}

bool LoadCommands::Stop() {
    if (!loading_) return false;
    stopRequested_ = true;
    if (relay_) relay_->RequestStop();
    parts_.status->Show(kStoppingLoad);
    return true;
}

bool LoadCommands::RequestStop() {
    if (!loading_) return false;
    closeRequested_ = true;
    return Stop();
}

bool LoadCommands::StopByUser() { return Stop(); }

bool LoadCommands::RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths, LoadDone done) {
    if (loading_) {
        parts_.status->Show(kLoadRunningRefusal);
        return false;
    }
    parts_.resetFieldGrid();
    parts_.clearValues();
    ResetCountsForOpen(*parts_.state, kind);

    if (chosenPaths) {
        parts_.session->SetFileList(*chosenPaths, kind);
        if (parts_.filesOpened) parts_.filesOpened(kind, parts_.session->FileList());
    } else {
        const DialogOutcome outcome = parts_.dialog->Show(parts_.window, kind, parts_.lastFolder->Folder());
        switch (outcome.kind) {
        case DialogOutcome::Kind::Selected:
            parts_.session->SetFileList(SplitSelectionText(outcome.selectionText), kind);
            if (parts_.filesOpened) parts_.filesOpened(kind, parts_.session->FileList());
            break;
        case DialogOutcome::Kind::TooLarge:
            parts_.messages->ShowMessage(parts_.window, QString::fromLatin1(kTooManyFilesMessage));
            done(LoadEnd::Finished);
            return true;
        case DialogOutcome::Kind::Cancelled:
            // The previous list is read again as its own command read it, with
            // that command's reader and counts reset.
            if (!parts_.session->FileList().empty()) ResetCountsForOpen(*parts_.state, parts_.session->FileListKind());
            break;
        }
    }
    MirrorFileList();
    // The list is sorted; its last file is the last one opened.
    if (!parts_.session->FileList().empty()) parts_.lastFolder->Remember(parts_.session->FileList().back());
    StartLoad(std::move(done));
    return true;
}

void LoadCommands::MirrorFileList() {
    parts_.List3->clear();
    for (const std::string& path : parts_.session->FileList()) parts_.List3->addItem(PathText(path));
}

void LoadCommands::StartLoad(LoadDone done) {
    loading_ = true;
    stopRequested_ = false;
    done_ = std::move(done);
    parts_.events->BeginLoad();
    std::int64_t totalBytes = 0;
    for (const std::string& path : parts_.session->FileList()) {
        const QFileInfo info(PathText(path));
        if (info.isFile()) totalBytes += info.size();
    }
    if (parts_.progress) parts_.progress->Begin(totalBytes);
    if (parts_.loadRunning) parts_.loadRunning(true);

    relay_ = std::make_shared<LoadRelay>(*parts_.events, parts_.window);
    thread_ = std::thread([this, relay = relay_] {
        parts_.session->LoadList(*parts_.state, *relay, [this, &relay](const std::string& path) {
            if (relay->StopRequested()) return false;
            relay->Enqueue([this, path] {
                const QString shown = PathText(path);
                parts_.status->Show(shown, {shown});
                parts_.events->BeginFile(path);
            });
            // A stop asked for before the window showed the file is in time.
            relay->Sync();
            return !relay->StopRequested();
        });
        relay->Enqueue([this] { EndLoad(); });
        relay->Sync();
    });
}

void LoadCommands::EndLoad() {
    // The thread has queued this as its last step and ends without waiting.
    relay_->Abandon();
    thread_.join();
    relay_.reset();
    loading_ = false;
    if (parts_.progress) parts_.progress->End();
    if (parts_.loadRunning) parts_.loadRunning(false);
    const bool stopped = stopRequested_;
    stopRequested_ = false;
    const QString report = parts_.events->LoadReport(parts_.state->MaxRecords());
    if (stopped && !closeRequested_) {
        const QString text = report.isEmpty() ? QString(kLoadStoppedByUser) : kLoadStoppedByUser + QString("; ") + report;
        parts_.status->Show(text, parts_.events->ReportPaths());
    } else if (!report.isEmpty()) {
        parts_.status->Show(report, parts_.events->ReportPaths());
    }
    LoadDone done = std::move(done_);
    done_ = nullptr;
    if (done) done(stopped ? LoadEnd::Stopped : LoadEnd::Finished);
}

} // namespace zelvora
