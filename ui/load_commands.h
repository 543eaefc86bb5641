// The two open commands of the File menu, and loads started by files given
// on the command line or dropped on the window. A command resets the grid and
// the counts, asks the dialog, fills the sorted list List3 and reads every
// listed file with the reader of the list's kind, the path on the status line
// and pending events run once before each file.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "intake/open_command.h"

class QListWidget;
class QWidget;

namespace zelvora {

class LastFolder;
class OpenFileDialog;
class StatusLine;
class UserMessages;
class WindowReaderEvents;

inline constexpr const char* kTooManyFilesMessage = "Es wurden zu viele Dateien ausgew\xE4hlt!";
inline constexpr const char* kLoadRunningRefusal = "A load is still running: the new command was not started.";
inline constexpr const char* kDropRefusal = "A load is still running: the dropped files were not loaded.";
inline constexpr const char* kStoppingLoad = "Stopping the load ...";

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
    std::function<void()> loadStopped;    // a stop was asked for and the load has ended
    LastFolder* lastFolder = nullptr;     // where the dialog starts; follows every load's files
    // Files chosen in the dialog, given on the command line, dropped or
    // reopened, before they are read; not the list a cancelled dialog reads again.
    std::function<void(OpenKind, const std::vector<std::string>&)> filesOpened;
};

class LoadCommands {
public:
    explicit LoadCommands(LoadCommandsParts parts);

    // "Open Kissfile" and "Open SatNOGS CSV". Refused while a load runs.
    void RunOpenCommand(OpenKind kind);
    // Files from the command line or a drop: ".csv" in any case is a SatNOGS
    // export, every other name a KISS log; the KISS load runs first. Returns
    // false when refused because a load is running.
    bool OpenPaths(const std::vector<std::string>& paths);
    // A remembered file read again with the command that opened it. Returns
    // false when refused because a load is running.
    bool Reopen(OpenKind kind, const std::string& path);

    bool IsLoading() const { return loading_; }
    // Stops a running load at its next pending-events point (before its next
    // file, or at the next hundredth line of a SatNOGS file); loadStopped runs when it
    // has ended. False when no load is running.
    bool RequestStop();

private:
    enum class LoadEnd { Finished, Stopped, Refused };
    LoadEnd RunCommand(OpenKind kind, const std::vector<std::string>* chosenPaths);
    void MirrorFileList();
    LoadEnd RunLoad();

    LoadCommandsParts parts_;
    bool loading_ = false;
    bool stopRequested_ = false;
};

// ".csv" in any letter case.
bool IsSatnogsName(const std::string& path);

} // namespace zelvora
