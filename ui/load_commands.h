// The two open commands of the File menu, and loads started by files given
// on the command line or dropped on the window. A command resets the grid and
// the counts, asks the dialog, fills the sorted list List3 and reads every
// listed file with the reader of the list's kind, the path on the status line
// before each file. The files are read on a thread of their own, so the
// window goes on answering while they load; a command returns once its load
// has started. The readers write the window's telemetry state and load
// session, which the window reads only at the end of each file (through
// fileDone, while the reader waits) and after the load.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "intake/open_command.h"

class QListWidget;
class QWidget;

namespace zelvora {

class LastFolder;
class LoadProgress;
class LoadRelay;
class OpenFileDialog;
class StatusLine;
class UserMessages;
class WindowReaderEvents;

inline constexpr const char* kTooManyFilesMessage = "Es wurden zu viele Dateien ausgew\xE4hlt!";
inline constexpr const char* kLoadRunningRefusal = "A load is still running: the new command was not started.";
inline constexpr const char* kDropRefusal = "A load is still running: the dropped files were not loaded.";
inline constexpr const char* kStoppingLoad = "Stopping the load ...";
inline constexpr const char* kLoadStoppedByUser = "The load was stopped; what was read before is kept";

struct LoadCommandsParts {
    TelemetryState* state = nullptr;
    LoadSession* session = nullptr;
    WindowReaderEvents* events = nullptr;
    OpenFileDialog* dialog = nullptr;
    UserMessages* messages = nullptr;
    QWidget* window = nullptr;
    QListWidget* List3 = nullptr;
    StatusLine* status = nullptr; // Text4
    std::function<void()> resetFieldGrid; // ResetFieldGrid: texts, and stmCount 0
    std::function<void()> clearValues;    // the 45 value boxes
    std::function<void()> loadStopped;    // the window asked for a stop to close, and the load has ended
    // A load starts (true) or has ended (false): what reads the state waits.
    std::function<void(bool)> loadRunning;
    LoadProgress* progress = nullptr;     // the bar and Stop button of the status line
    LastFolder* lastFolder = nullptr;     // where the dialog starts; follows every load's files
    // Files chosen in the dialog, given on the command line, dropped or
    // reopened, before they are read; not the list a cancelled dialog reads again.
    std::function<void(OpenKind, const std::vector<std::string>&)> filesOpened;
};

class LoadCommands {
public:
    explicit LoadCommands(LoadCommandsParts parts);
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

    // From the start of a command's load to the window's handling of its end.
    bool IsLoading() const { return loading_; }
    // The window is closing: the load stops after the current frame of a
    // KISS log, at the next hundredth line of a SatNOGS file or before the
    // next file; loadStopped runs when it has ended. False when no load runs.
    bool RequestStop();
    // The Stop button and Esc: the load stops as for RequestStop and what was
    // read stays, without loadStopped. False when no load runs.
    bool StopByUser();
    // True while the reading thread exists (it ends before the load's end is handled).
    bool ThreadRunning() const { return thread_.joinable(); }

private:
    enum class LoadEnd { Finished, Stopped };
    using LoadDone = std::function<void(LoadEnd)>;
    // Starts the command; `done` runs when its load has ended (at once when
    // the dialog's selection was too large). False when refused.
    bool RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths, LoadDone done);
    void MirrorFileList();
    void StartLoad(LoadDone done);
    void EndLoad();
    void CommandEnded(LoadEnd end);
    bool Stop();

    LoadCommandsParts parts_;
    bool loading_ = false;
    bool stopRequested_ = false;
    bool closeRequested_ = false;
    std::shared_ptr<LoadRelay> relay_;
    std::thread thread_;
    LoadDone done_;
};

// ".csv" in any letter case.
bool IsSatnogsName(const std::string& path);

} // namespace zelvora
