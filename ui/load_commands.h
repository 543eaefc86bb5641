// The two open commands of the File menu, and loads started by files given
// on the command line or dropped on the window. A command asks the dialog,
// resets the grid and the counts, lists the sorted files and reads every
// listed file with the reader of the list's kind, the path on the status line
// before each file. A cancelled dialog changes nothing while the tables still
// hold what the last list gave; otherwise it reads that list again. The files are read on a thread of their own, so the
// window goes on answering while they load; a command returns once its load
// has started. The readers write the window's telemetry state and load
// session, which the window reads only at the end of each file (through the
// events' FileDone, while the reader waits) and after the load.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_dialog.h"
#include "intake/open_command.h"

namespace zelvora {

class LoadProgress;
class LoadRelay;
class StatusLine;
class WindowArchive;
class WindowReaderEvents;

inline constexpr const char* kTooManyFilesMessage = "Es wurden zu viele Dateien ausgew\xE4hlt!";
inline constexpr const char* kLoadRunningRefusal = "A load is still running: the new command was not started.";
inline constexpr const char* kDropRefusal = "A load is still running: the dropped files were not loaded.";
inline constexpr const char* kStoppingLoad = "Stopping the load ...";
inline constexpr const char* kLoadStoppedByUser = "The load was stopped; what was read before is kept";
inline constexpr const char* kReadingArchive = "Reading the archive ...";

// What a load asks of the window around it.
class LoadWindow {
public:
    virtual ~LoadWindow() = default;
    // A command starts: the grid's texts reset (the STM32 table emptied) and
    // the 45 value boxes empty.
    virtual void CommandStarts() = 0;
    // The open dialog of the command's kind, at the last folder.
    virtual DialogOutcome AskFiles(OpenKind kind) = 0;
    // The dialog's selection held more files than it can give.
    virtual void TellTooManyFiles() = 0;
    // Files chosen in the dialog, given on the command line, dropped or
    // reopened, before they are read; not the list a cancelled dialog reads again.
    virtual void FilesChosen(OpenKind kind, const std::vector<std::string>& paths) = 0;
    // The sorted list the load reads (List3); its last file is the last one opened.
    virtual void FilesListed(const std::vector<std::string>& paths) = 0;
    // A load starts (true) or has ended (false): what reads the state waits.
    virtual void LoadRunning(bool running) = 0;
    // The window asked for a stop to close, and the load has ended.
    virtual void StoppedToClose() = 0;
};

class LoadCommands {
public:
    // The loads write `state` and `session`; `events` takes the readers'
    // notifications on the window's thread; `status` and `progress` tell how
    // the load goes. While `archive` is open, a load adds its files to it and
    // then shows the archive's range.
    LoadCommands(TelemetryState& state, LoadSession& session, WindowReaderEvents& events, StatusLine& status,
                 LoadProgress& progress, LoadWindow& window, WindowArchive& archive);
    // Stops a running load and waits for its thread.
    ~LoadCommands();
    LoadCommands(const LoadCommands&) = delete;
    LoadCommands& operator=(const LoadCommands&) = delete;

    // "Open Kissfile" and "Open SatNOGS CSV". Refused while a load runs.
    void RunOpenCommand(OpenKind kind);
    // Files from the command line or a drop: ".csv" in any case is a SatNOGS
    // export, every other name a KISS log; the KISS load runs first, the
    // SatNOGS load when it has ended unstopped. Returns false when refused
    // because a load is running.
    bool OpenPaths(const std::vector<std::string>& paths);
    // A remembered file read again with the command that opened it. Returns
    // false when refused because a load is running.
    bool Reopen(OpenKind kind, const std::string& path);
    // Shows the open archive's range anew (both tables reset), adding
    // nothing. Returns false when refused because a load is running.
    bool ShowArchive();

    // From the start of a command's load to the window's handling of its end,
    // which joins the reading thread first.
    bool IsLoading() const { return loading_; }
    // The window is closing: the load stops after the current frame of a
    // KISS log, at the next hundredth line of a SatNOGS file or before the
    // next file; the window's StoppedToClose runs when it has ended. False when no load runs.
    bool RequestStop();
    // The Stop button and Esc: the load stops as for RequestStop and what was
    // read stays, without StoppedToClose. False when no load runs.
    bool StopByUser();

private:
    enum class LoadEnd { Finished, Stopped };
    // The load's thread reads the list (adding it to the archive, when one
    // is open, and then reading the archive), or only the archive. With
    // ListFirst another load follows at once: an archive is read after that
    // one (unless this one is stopped), and the report tells both.
    enum class Reading { List, ListFirst, ArchiveOnly };
    using LoadDone = std::function<void(LoadEnd)>;
    // Starts the command; `done` runs when its load has ended (at once when
    // the dialog's selection was too large). False when refused.
    bool RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths, LoadDone done,
                    Reading reading = Reading::List);
    void StartLoad(LoadDone done, Reading reading = Reading::List);
    void ReadOnThread(LoadRelay& relay, Reading reading);
    // The status line's report at a load's end; `failed` when it tells a
    // fault (an unreadable file, a full table, an archive not written) rather
    // than only what was added or shown.
    struct LoadReport {
        QString text;
        bool failed = false;
    };
    LoadReport EndReport() const;
    void EndLoad();
    void CommandEnded(LoadEnd end);
    bool Stop();

    // What the tables were when a load of the list last ended unstopped:
    // while they stay so (no live session, no stopped load, no other limit),
    // they hold exactly what reading the list again would give.
    struct TablesLeft {
        std::uint64_t stmRevision = 0;
        std::uint64_t avrRevision = 0;
        int stmCount = 0;
        int avrCount = 0;
        int maxRecords = 0;
        bool operator==(const TablesLeft&) const = default;
    };
    TablesLeft TablesNow() const;
    // A cancelled dialog with nothing to read again, or with tables that
    // still hold what the list gives: the window stays as it is.
    bool CancelChangesNothing() const;

    TelemetryState& state_;
    LoadSession& session_;
    WindowReaderEvents& events_;
    StatusLine& status_;
    LoadProgress& progress_;
    LoadWindow& window_;
    WindowArchive& archive_;
    QObject context_; // the window's thread, where the relay hands on
    bool loading_ = false;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    std::shared_ptr<LoadRelay> relay_;
    std::thread thread_;
    LoadDone done_;
    std::optional<TablesLeft> listLeft_;
};

// ".csv" in any letter case.
bool IsSatnogsName(const std::string& path);

} // namespace zelvora
