// The main window. It composes the field grid, the record view, the field
// selection, the log tab and the commands, and keeps the telemetry state
// and the load session of the run.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <string>

#include "connect_dialog.h"
#include "core/conf_ini.h"
#include "core/telemetry_state.h"
#include "file_dialog.h"
#include "form1_widgets.h"
#include "info_window.h"
#include "intake/open_command.h"
#include "live/wall_clock.h"
#include "user_messages.h"

namespace zelvora {

class ExportCommands;
class FieldGrid;
class FieldSelection;
class LastFolder;
class LiveCommand;
class LoadCommands;
class LoadProgress;
class LogTab;
class RecordKeys;
class RecentFiles;
class RecentFilesMenu;
class RecordViewMirror;
class StatusLine;
class WindowReaderEvents;

struct Form1Options {
    std::unique_ptr<OpenFileDialog> dialog;   // Qt's file dialog when empty
    std::unique_ptr<UserMessages> messages;   // Qt's message boxes when empty
    QString programFolder;                    // the program's folder when empty
    QString configHome;                       // the user's configuration folder (XDG) when empty
    QString picturesFolder;                   // the user's pictures folder when empty
    std::unique_ptr<ConnectQuestion> connectQuestion; // the "Connect KISS TCP" dialog when empty
    MillisClock liveClock;                    // stamps a live source's unstamped frames; the system clock when empty
};

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(Form1Options options = {});
    ~Form1() override;

    // Sets stmCount to 0 and writes the captions, the units and the tool tips
    // that the grid reset owns.
    void ResetFieldGrid();

    void MenuFileOpen_Click();
    void MnuOpenServerlog_Click();
    // "Connect KISS TCP..." or, while a live session runs, "Disconnect".
    void MnuConnectKissTcp_Click();
    void MenuFileExit_Click();
    void WriteCSVFile_Click();
    void WriteTLMFile_Click();
    void WriteAVRCSVFile_Click();
    void MnuInfo_Click();
    // Asks for the records each table takes (0 for no limit) and keeps the
    // answer in conf.ini as MAX_RECORDS; it applies from the next record on.
    void MnuRecordLimit_Click();
    void Command1_Click();
    void HScroll1_Change();
    void Option1_Click(int index);
    // Files from the command line or a drop, loaded by their extension.
    void OpenFiles(const QStringList& paths);

    const TelemetryState& State() const { return state_; }
    const LoadSession& Session() const { return session_; }
    const std::string& ImageFolder() const { return imageFolder_; }
    const Form1Widgets& Widgets() const { return w_; }
    FieldGrid& Grid() { return *grid_; }
    LogTab& Log() { return *log_; }
    FieldSelection& Selection() { return *selection_; }
    const RecordViewMirror& RecordMirror() const { return *recordView_; }
    InfoWindow* Info() const { return info_; }
    WindowReaderEvents& ReaderEventsOfWindow() { return *events_; }
    StatusLine& Status() { return *status_; }
    const RecentFiles& Recent() const { return *recentFiles_; }
    LiveCommand& Live() { return *live_; }
    bool IsLoading() const;
    // The Stop button and Esc while a load runs.
    void StopLoad();
    const LoadCommands& Loads() const { return *loads_; }
    LoadProgress& Progress() { return *progress_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ReadSettings();
    void BuildCommands();
    void BuildLiveCommand();
    void ConnectMenus();
    void ApplySettings(const ConfSettings& settings);
    void FileDone();
    void LoadStopped();
    // What reads the records waits while a load writes them.
    void SetLoadRunning(bool running);
    void ExitNow();
    void FitPicture2();
    // True (and says so) when a live session runs: open commands wait for its end.
    bool RefusedWhileLive();

    Form1Options options_;
    TelemetryState state_;
    LoadSession session_;
    std::string imageFolder_;
    std::string confPath_;
    KissTcpTarget lastKissTcp_; // the server conf.ini remembers
    Form1Widgets w_;
    FieldGrid* grid_ = nullptr;
    std::unique_ptr<LogTab> log_;
    std::unique_ptr<RecordViewMirror> recordView_;
    FieldSelection* selection_ = nullptr;
    std::unique_ptr<StatusLine> status_;
    std::unique_ptr<LastFolder> lastFolder_;
    std::unique_ptr<RecentFiles> recentFiles_;
    RecentFilesMenu* recentMenu_ = nullptr;
    RecordKeys* recordKeys_ = nullptr;
    std::unique_ptr<WindowReaderEvents> events_;
    LoadProgress* progress_ = nullptr;
    std::unique_ptr<LoadCommands> loads_;
    std::unique_ptr<ExportCommands> exports_;
    LiveCommand* live_ = nullptr;
    QPointer<InfoWindow> info_;
    bool exitRequested_ = false;
    bool centred_ = false;
};

} // namespace zelvora
