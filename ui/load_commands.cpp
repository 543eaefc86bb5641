/*
 * Runs the window's file loads, one at a time: loading_ refuses every new command until EndLoad
 * clears it. A command picks its paths from the dialog, the caller or a drop, and resets the
 * counts. StartLoad then hands the reading to a thread of its own, which reaches the window only
 * through a LoadRelay. The thread queues EndLoad as its last step. EndLoad runs on the window's
 * thread, joins the thread, shows the end report and calls the command's done callback, which may
 * start the next load at once.
 */
#include "load_commands.h"

#include <QFile>
#include <QFileInfo>

#include "load_progress.h"
#include "load_relay.h"
#include "qt_text.h"
#include "status_line.h"
#include "window_archive.h"
#include "window_reader_events.h"

namespace zelvora {
// Only the last four characters are compared after AsciiLower: "pass.CSV" counts and "x.csv.gz"
// does not, and a path shorter than four characters never does.
bool IsSatnogsName(const std::string& path) {
    if (path.size() < 4) return false;
    return AsciiLower(std::string_view(path).substr(path.size() - 4)) == ".csv";
}

LoadCommands::LoadCommands(TelemetryState& state, LoadSession& session, WindowReaderEvents& events,
                           StatusLine& status, LoadProgress& progress, LoadWindow& window, WindowArchive& archive)
    : state_(state), session_(session), events_(events), status_(status), progress_(progress), window_(window),
      archive_(archive) {}

// Abandon wakes a thread blocked in Sync or HexDumpLine and drops the queued steps, so the join
// can finish without the window draining anything.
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
        status_.Show(kDropRefusal, {}, StatusKind::Refusal);
        return false;
    }
    std::vector<std::string> kiss;
    std::vector<std::string> satnogs;
    for (const std::string& path : paths) (IsSatnogsName(path) ? satnogs : kiss).push_back(path);
    // This runs as the KISS load's done, from EndLoad after loading_ is false, so the nested
    // RunCommand is not refused. When nothing follows, or the second load does not start, the end
    // goes to CommandEnded so that a close request still finishes.
    LoadDone thenSatnogs = [this, satnogs](LoadEnd end) {
        // A stop asked for during the first load ends both.
        if (satnogs.empty() || end == LoadEnd::Stopped ||
            !RunCommand(OpenKind::Satnogs, &satnogs, [this](LoadEnd last) { CommandEnded(last); }))
            CommandEnded(end);
    };
    if (kiss.empty()) thenSatnogs(LoadEnd::Finished);
    else RunCommand(OpenKind::Kiss, &kiss, std::move(thenSatnogs), satnogs.empty() ? Reading::List : Reading::ListFirst);
    return true;
}

bool LoadCommands::Reopen(OpenKind kind, const std::string& path) {
    const std::vector<std::string> paths{path};
    return RunCommand(kind, &paths, [this](LoadEnd end) { CommandEnded(end); });
}

bool LoadCommands::ShowArchive() {
    if (loading_) {
        status_.Show(kLoadRunningRefusal, {}, StatusKind::Refusal);
        return false;
    }
    window_.CommandStarts();
    ResetCountsForOpen(state_, OpenKind::Kiss);
    StartLoad([this](LoadEnd end) { CommandEnded(end); }, Reading::ArchiveOnly);
    return true;
}

// Runs once per command, at its end. closeRequested_ is cleared only here, after EndLoad has read
// it to keep the stop message off the status line.
void LoadCommands::CommandEnded(LoadEnd end) {
    const bool closing = closeRequested_;
    closeRequested_ = false;
    if (end == LoadEnd::Stopped && closing) window_.StoppedToClose();
}

bool LoadCommands::Stop() {
    if (!loading_) return false;
    stopRequested_ = true;
    if (relay_) relay_->RequestStop();
    status_.Show(kStoppingLoad, {}, StatusKind::Answer);
    return true;
}

bool LoadCommands::RequestStop() {
    if (!loading_) return false;
    closeRequested_ = true;
    return Stop();
}

bool LoadCommands::StopByUser() { return Stop(); }

LoadCommands::TablesLeft LoadCommands::TablesNow() const {
    return {state_.Revision(FrameKind::Stm), state_.Revision(FrameKind::Avr), state_.Count(FrameKind::Stm),
            state_.Count(FrameKind::Avr), state_.MaxRecords()};
}

// listLeft_ is empty after a stopped load, so it never equals the snapshot, and a cancelled dialog
// then reads the list again.
bool LoadCommands::CancelChangesNothing() const {
    return session_.FileList().empty() || listLeft_ == TablesNow();
}

bool LoadCommands::RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths, LoadDone done,
                              Reading reading) {
    if (loading_) {
        status_.Show(kLoadRunningRefusal, {}, StatusKind::Refusal);
        return false;
    }
    if (chosenPaths) {
        window_.CommandStarts();
        ResetCountsForOpen(state_, kind);
        session_.SetFileList(*chosenPaths, kind);
        window_.FilesChosen(kind, session_.FileList());
    } else {
        const DialogOutcome outcome = window_.AskFiles(kind);
        // This return comes before CommandStarts and the reset, so the window keeps its grid and
        // counts.
        if (outcome.kind == DialogOutcome::Kind::Cancelled && CancelChangesNothing()) {
            done(LoadEnd::Finished);
            return true;
        }
        window_.CommandStarts();
        ResetCountsForOpen(state_, kind);
        switch (outcome.kind) {
        case DialogOutcome::Kind::Selected:
            session_.SetFileList(SplitSelectionText(outcome.selectionText), kind);
            window_.FilesChosen(kind, session_.FileList());
            break;
        case DialogOutcome::Kind::TooLarge:
            window_.TellTooManyFiles();
            done(LoadEnd::Finished);
            return true;
        case DialogOutcome::Kind::Cancelled:
            // The tables changed since the list was read (a live session, a
            // stopped load, another record limit): the list is read again as
            // its own command read it, with that command's reader and counts
            // reset, as the only way to show its records.
            ResetCountsForOpen(state_, session_.FileListKind());
            break;
        }
    }
    window_.FilesListed(session_.FileList());
    StartLoad(std::move(done), reading);
    return true;
}

void LoadCommands::StartLoad(LoadDone done, Reading reading) {
    loading_ = true;
    stopRequested_ = false;
    done_ = std::move(done);
    events_.BeginLoad();
    std::int64_t totalBytes = 0;
    // Only regular files add to the total. An archive-only load sums nothing, so Begin gets 0 and
    // the bar shows activity without an amount.
    if (reading != Reading::ArchiveOnly) {
        for (const std::string& path : session_.FileList()) {
            const QFileInfo info(PathText(path));
            if (info.isFile()) totalBytes += info.size();
        }
    }
    progress_.Begin(totalBytes);
    window_.LoadRunning(true);

    // The thread holds its own shared copy of the relay, and each posted drain holds another, so
    // relay_.reset in EndLoad does not free the relay under them.
    relay_ = std::make_shared<LoadRelay>(events_, &context_);
    thread_ = std::thread([this, reading, relay = relay_] {
        ReadOnThread(*relay, reading);
        // The Sync after this returns only because EndLoad abandons the relay: EndLoad is not yet
        // counted as handled while it joins this thread.
        relay->Enqueue([this] { EndLoad(); });
        relay->Sync();
    });
}

void LoadCommands::ReadOnThread(LoadRelay& relay, Reading reading) {
    // A stop is checked before the file's start is queued and again after Sync. A stop asked for
    // while the window was still busy takes effect before the file is read.
    const auto beforeFile = [this, &relay](const std::string& path) {
        if (relay.StopRequested()) return false;
        relay.Enqueue([this, path] {
            const QString shown = PathText(path);
            status_.Show(shown, {shown});
            events_.BeginFile(path);
        });
        // A stop asked for before the window showed the file is in time.
        relay.Sync();
        return !relay.StopRequested();
    };
    if (!archive_.IsOpen()) {
        session_.LoadList(state_, relay, beforeFile);
        return;
    }
    archive_.BeginLoad();
    if (reading != Reading::ArchiveOnly) {
        session_.ForEachFile(beforeFile, [this, &relay](OpenKind kind, const std::string& path) {
            archive_.AddFile(kind, path, relay);
        });
    }
    // The load that follows at once reads the archive, so this one ends after adding its files.
    if (reading == Reading::ListFirst && !relay.StopRequested()) {
        archive_.CarryIntoNextLoad();
        return;
    }
    // What was added before a stop is shown all the same.
    relay.Enqueue([this, path = archive_.Path()] {
        status_.Show(kReadingArchive);
        events_.BeginArchive(path);
    });
    relay.Sync();
    archive_.ReadRange(state_, relay);
}

void LoadCommands::EndLoad() {
    // The thread has queued this as its last step and ends without waiting.
    relay_->Abandon();
    thread_.join();
    relay_.reset();
    loading_ = false;
    progress_.End();
    window_.LoadRunning(false);
    const bool stopped = stopRequested_;
    stopRequested_ = false;
    // A stopped load leaves partial tables, so no snapshot is kept.
    if (stopped) listLeft_.reset();
    else listLeft_ = TablesNow();
    const LoadReport report = EndReport();
    if (stopped && !closeRequested_) {
        const QString text =
            report.text.isEmpty() ? QString(kLoadStoppedByUser) : kLoadStoppedByUser + QString("; ") + report.text;
        status_.Show(text, events_.ReportPaths(), report.text.isEmpty() ? StatusKind::Answer : StatusKind::Error);
    } else if (!report.text.isEmpty()) {
        status_.Show(report.text, events_.ReportPaths(), report.failed ? StatusKind::Error : StatusKind::Answer);
    }
    // done_ is moved out and cleared before the call, because done may start the next load, whose
    // StartLoad sets done_ anew.
    LoadDone done = std::move(done_);
    done_ = nullptr;
    if (done) done(stopped ? LoadEnd::Stopped : LoadEnd::Finished);
}

LoadCommands::LoadReport LoadCommands::EndReport() const {
    QStringList parts;
    bool failed = false;
    // While the archive is carrying, the following load reports it, so only the last load of a
    // ListFirst chain tells what was added.
    if (archive_.IsOpen() && !archive_.Carrying()) {
        // What the load added comes first: it is what the user asked for.
        const QString added = archive_.AddedText();
        if (!added.isEmpty()) parts << added;
        const QString error = archive_.LoadError();
        if (!error.isEmpty()) parts << error;
        failed = !error.isEmpty();
    }
    // Unreadable files, a full table, files without telemetry.
    const QString report = events_.LoadReport(state_.MaxRecords());
    if (!report.isEmpty()) parts << report;
    failed = failed || !report.isEmpty();
    // With nothing added and no fault, the line falls back to the archive's ShownText.
    if (archive_.IsOpen() && !archive_.Carrying() && parts.isEmpty()) parts << archive_.ShownText(state_);
    return {parts.join("; "), failed};
}

} // namespace zelvora
