#include "load_commands.h"

#include <QFile>
#include <QListWidget>

#include "file_dialog.h"
#include "last_folder.h"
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

void LoadCommands::RunOpenCommand(OpenKind kind) {
    if (RunCommand(kind, nullptr) == LoadEnd::Stopped && parts_.loadStopped) parts_.loadStopped();
}

bool LoadCommands::OpenPaths(const std::vector<std::string>& paths) {
    if (loading_) {
        parts_.status->Show(kDropRefusal);
        return false;
    }
    std::vector<std::string> kiss;
    std::vector<std::string> satnogs;
    for (const std::string& path : paths) (IsSatnogsName(path) ? satnogs : kiss).push_back(path);
    LoadEnd end = LoadEnd::Finished;
    if (!kiss.empty()) end = RunCommand(OpenKind::Kiss, &kiss);
    // A stop asked for during the first load (the window closing) ends both.
    if (!satnogs.empty() && end != LoadEnd::Stopped) end = RunCommand(OpenKind::Satnogs, &satnogs);
    if (end == LoadEnd::Stopped && parts_.loadStopped) parts_.loadStopped();
    return true;
}

bool LoadCommands::Reopen(OpenKind kind, const std::string& path) {
    const std::vector<std::string> paths{path};
    const LoadEnd end = RunCommand(kind, &paths);
    if (end == LoadEnd::Stopped && parts_.loadStopped) parts_.loadStopped();
    return end != LoadEnd::Refused;
}

bool LoadCommands::RequestStop() {
    if (!loading_) return false;
    stopRequested_ = true;
    parts_.status->Show(kStoppingLoad);
    return true;
}

LoadCommands::LoadEnd LoadCommands::RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths) {
    if (loading_) {
        parts_.status->Show(kLoadRunningRefusal);
        return LoadEnd::Refused;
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
            return LoadEnd::Finished;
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
    return RunLoad();
}

void LoadCommands::MirrorFileList() {
    parts_.List3->clear();
    for (const std::string& path : parts_.session->FileList()) parts_.List3->addItem(PathText(path));
}

LoadCommands::LoadEnd LoadCommands::RunLoad() {
    loading_ = true;
    stopRequested_ = false;
    parts_.events->BeginLoad();
    parts_.events->SetStopQuery([this] { return stopRequested_; });
    parts_.session->LoadList(*parts_.state, *parts_.events, [this](const std::string& path) {
        if (stopRequested_) return false;
        const QString shown = PathText(path);
        parts_.status->Show(shown, {shown});
        parts_.events->BeginFile(path);
        parts_.events->RunPendingEvents();
        return !stopRequested_;
    });
    loading_ = false;
    const QString report = parts_.events->LoadReport(parts_.state->maxRecords);
    if (!report.isEmpty()) parts_.status->Show(report, parts_.events->ReportPaths());
    const bool stopped = stopRequested_;
    stopRequested_ = false;
    return stopped ? LoadEnd::Stopped : LoadEnd::Finished;
}

} // namespace zelvora
