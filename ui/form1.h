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
#include "export/influx_lines.h"
#include "field_extract_command.h"
#include "influx_export_command.h"
#include "core/conf_ini.h"
#include "core/telemetry_state.h"
#include "file_dialog.h"
#include "form1_widgets.h"
#include "info_window.h"
#include "intake/open_command.h"
#include "live/wall_clock.h"
#include "live_command.h"
#include "load_commands.h"
#include "satnogs_db_command.h"
#include "status_line.h"
#include "user_messages.h"
#include "window_archive.h"
#include "window_limits.h"

namespace zelvora {

class ArchiveCommands;
class ClientLayout;
class ExportCommands;
class FieldGrid;
class FieldSelection;
class HexDumpCommands;
class LastFolder;
class LimitsTab;
class LoadProgress;
class LogTab;
class RecordKeys;
class RecentFiles;
class RecentFilesMenu;
class RecordPresenter;
class WindowReaderEvents;
class XyPlotCommand;

struct Form1Options {
    std::unique_ptr<OpenFileDialog> dialog;   // Qt's file dialog when empty
    std::unique_ptr<UserMessages> messages;   // Qt's message boxes when empty
    QString programFolder;                    // the program's folder when empty
    QString configHome;                       // the user's configuration folder (XDG) when empty
    QString picturesFolder;                   // the user's pictures folder when empty
    std::unique_ptr<ConnectQuestion> connectQuestion; // the "Connect KISS TCP" dialog when empty
    MillisClock liveClock;                    // stamps a live source's unstamped frames; the system clock when empty
    std::chrono::milliseconds statusHold = kStatusHoldTime; // how long a refusal or an error holds the status line
    // A limits file for this run (zelvora --limits FILE) in place of
    // conf.ini's LIMITS_FILE, which it leaves as it is.
    std::optional<std::string> limitsFile;
    std::unique_ptr<SatnogsDbQuestion> satnogsDbQuestion; // the "Fetch from SatNOGS DB" dialog when empty
    std::string satnogsDbUrl;                             // the SatNOGS DB's own when empty
    std::shared_ptr<net::FetchWaits> satnogsDbWaits;      // real time when empty
    std::unique_ptr<FieldExtractQuestion> fieldExtractQuestion; // the "Export Fields" dialog when empty
    std::unique_ptr<InfluxExportQuestion> influxExportQuestion; // the "Export to InfluxDB" dialog when empty
};

class Form1 : public QMainWindow, private LoadWindow, private LiveWindow {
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
    // Asks for a limits file (*.toml) and judges the records by it; kept in
    // conf.ini as LIMITS_FILE. A file with a fault changes nothing: the
    // limits before stay, and the status line says what is wrong and where.
    void MnuLoadLimits_Click();
    // No limits from now on; LIMITS_FILE is forgotten.
    void MnuClearLimits_Click();
    void Command1_Click();
    void Option1_Click(int index);
    // Files from the command line or a drop, loaded by their extension.
    void OpenFiles(const QStringList& paths);

    // What the engine holds, for the tests' comparisons with reading alone.
    const TelemetryState& State() const { return state_; }
    const LoadSession& Session() const { return session_; }
    const std::string& ImageFolder() const { return imageFolder_; }
    LiveCommand& Live() { return *live_; }
    const WindowLimits& Limits() const { return limits_; }
    WindowArchive& Archive() { return archive_; }
    ArchiveCommands& ArchiveCommand() { return *archiveCommands_; }
    SatnogsDbCommand& SatnogsDb() { return *satnogsDb_; }
    InfluxExportCommand& InfluxExport() { return *influxExport_; }
    bool IsLoading() const override;
    // The Stop button and Esc while a load runs.
    void StopLoad();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ReadSettings();
    void BuildCommands();
    void ConnectMenus();
    void ApplySettings(const ConfSettings& settings);
    // The limits file of --limits, else LIMITS_FILE; one that does not read
    // is told on the status line and no limits are in force.
    void LoadLimitsAtStart(const std::optional<std::string>& remembered);
    // The Limits tab's row: the field selected as by its option button, its
    // record `record` shown (the last record when the view has fewer).
    void LimitRowChosen(int field, int record);
    // LoadWindow
    void CommandStarts() override;
    DialogOutcome AskFiles(OpenKind kind) override;
    void TellTooManyFiles() override;
    void FilesChosen(OpenKind kind, const std::vector<std::string>& paths) override;
    void FilesListed(const std::vector<std::string>& paths) override;
    // What reads the records waits while a load writes them.
    void LoadRunning(bool running) override;
    void StoppedToClose() override;
    // LiveWindow
    std::optional<KissTcpTarget> AskServer(const KissTcpTarget& last) override;
    void ShowConnectError(const QString& text) override;
    bool IsInputFile(const std::string& path) const override;
    void SessionStarts() override;
    void NameRecordsAfter(const std::string& path) override;
    void RememberServer(const KissTcpTarget& target) override;
    QString LastOpenedFolder() const override;
    void ExitNow();
    void LayOutClientArea();
    // The bottom line's controls that their owners place, after the layout
    // has placed the others.
    void PlaceOwnedControls();
    // Opens the window within the available area of its screen, title bar
    // included: at its design size when that fits, else as large as fits.
    void PlaceOnScreen();
    // The window at 100 %: the client area's design size below the menu bar.
    QSize DesignSize() const;
    void FitPicture2();
    // True (and says so) when a live session runs, or an export reads the
    // tables: open commands wait for its end.
    bool RefusedWhileLive();
    // Why the tables may change now; empty when they stay as they are.
    QString TablesChanging() const;

    Form1Options options_;
    TelemetryState state_;
    LoadSession session_;
    WindowLimits limits_;
    // Before the loads, which read into it on their thread.
    WindowArchive archive_;
    std::string imageFolder_;
    std::string confPath_;
    KissTcpTarget lastKissTcp_; // the server conf.ini remembers
    std::optional<std::int64_t> noradId_; // the satellite conf.ini remembers (NORAD_ID)
    Form1Widgets w_;
    FieldGrid* grid_ = nullptr;
    std::unique_ptr<LogTab> log_;
    std::unique_ptr<LimitsTab> limitsTab_;
    RecordPresenter* presenter_ = nullptr;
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
    std::unique_ptr<HexDumpCommands> hexDump_;
    std::unique_ptr<FieldExtractCommand> fieldExtract_;
    // Where the records of file loads and live sessions came from, for the InfluxDB points.
    LoadSources sources_;
    QPointer<InfoWindow> info_;
    XyPlotCommand* xyPlot_ = nullptr;
    bool exitRequested_ = false;
    ClientLayout* clientLayout_ = nullptr;   // the client area: the scrolled part and the bottom line
    ClientLayout* scrolledLayout_ = nullptr; // the grid, the record line and the chart
    bool placedOnScreen_ = false;
    // Last, so that it goes first: the session ends while the log tab, the
    // status line and the tables it writes still exist.
    std::unique_ptr<LiveCommand> live_;
    // After the live command: it keeps the session's last second before the session ends.
    std::unique_ptr<ArchiveCommands> archiveCommands_;
    // Last: its job ends (and commits its page) before the archive's commands go.
    std::unique_ptr<SatnogsDbCommand> satnogsDb_;
    // Its job reads the tables and the sources: it ends first.
    std::unique_ptr<InfluxExportCommand> influxExport_;
};

} // namespace zelvora
