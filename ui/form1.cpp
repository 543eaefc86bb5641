/*
 * Builds the main window and wires its parts together. The constructor fills any collaborator the
 * options left empty with the Qt implementation and builds the widgets. It then makes the grid,
 * tabs, field selection and record presenter, reads conf.ini, builds the commands, connects the
 * menus and lays out the client area; each step uses what the earlier ones made. The window itself
 * answers the load and live commands' questions through LoadWindow and LiveWindow and routes menu
 * actions to the command objects. The state, session, limits and archive are members passed by
 * reference. LoadRunning locks input while a load writes the tables, and RefusedWhileLive and
 * TablesChanging keep loads, live sessions and exports apart.
 */
#include "form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QStyle>
#include <QUrl>

#include "application_icon.h"
#include "archive_commands.h"
#include "chart/field_chart.h"
#include "chart/xy_plot_command.h"
#include "client_layout.h"
#include "tab_control.h"
#include "conf_file.h"
#include "drawn_pictures.h"
#include "export_commands.h"
#include "field_extract_command.h"
#include "influx_export_command.h"
#include "field_grid.h"
#include "field_selection.h"
#include "hex_dump_commands.h"
#include "file_dialog.h"
#include "info_window.h"
#include "last_folder.h"
#include "limits_tab.h"
#include "live_command.h"
#include "load_commands.h"
#include "load_progress.h"
#include "log_tab.h"
#include "qt_text.h"
#include "recent_files.h"
#include "recent_files_menu.h"
#include "record_keys.h"
#include "record_presenter.h"
#include "status_line.h"
#include "screenshot/screenshot_export.h"
#include "settings_places.h"
#include "user_messages.h"
#include "net/satnogs_db_key.h"
#include "window_reader_events.h"

namespace zelvora {
Form1::Form1(Form1Options options)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      options_(std::move(options)) {
    // Tests hand in their own question and message objects; only those left empty get the
    // interactive Qt versions.
    if (!options_.dialog) options_.dialog = std::make_unique<QtOpenFileDialog>();
    if (!options_.messages) options_.messages = std::make_unique<QtUserMessages>();
    if (!options_.connectQuestion) options_.connectQuestion = std::make_unique<QtConnectQuestion>();
    if (!options_.satnogsDbQuestion) options_.satnogsDbQuestion = std::make_unique<QtSatnogsDbQuestion>();
    if (!options_.fieldExtractQuestion) options_.fieldExtractQuestion = std::make_unique<QtFieldExtractQuestion>();
    if (!options_.influxExportQuestion) options_.influxExportQuestion = std::make_unique<QtInfluxExportQuestion>();
    if (options_.programFolder.isEmpty()) options_.programFolder = QCoreApplication::applicationDirPath();
    if (options_.configHome.isEmpty()) options_.configHome = UserConfigHome();
    if (options_.picturesFolder.isEmpty()) options_.picturesFolder = UserPicturesFolder();

    // The widgets must exist first: everything below reads w_.
    w_ = BuildForm1Widgets(this);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);

    grid_ = new FieldGrid(w_.telemetryPage, w_.pageOrigin, w_.central);
    log_ = std::make_unique<LogTab>(w_.hexdumpPage, w_.pageOrigin);
    limitsTab_ = std::make_unique<LimitsTab>(w_.limitsPage, w_.pageOrigin);
    // The selection must exist before the presenter, which takes it by reference.
    selection_ = new FieldSelection(state_, limits_, *grid_, w_.Frame1, w_.MSChart2, w_.Check1, this);
    presenter_ = new RecordPresenter(state_, limits_,
                                     RecordViewWidgets{grid_, w_.Label1, w_.Label6, w_.Text2, w_.HScroll1},
                                     *selection_, this);
    // The limits tab is refreshed from the same signal each time the presenter reports updated
    // states.
    connect(presenter_, &RecordPresenter::statesUpdated, this, [this] { limitsTab_->Refresh(limits_, state_); });
    connect(limitsTab_.get(), &LimitsTab::fieldChosen, this, &Form1::LimitRowChosen);
    // A file's end hands its records over: a load's thread waits
    // (LoadRelay::FileDone) until the window has taken them.
    events_ = std::make_unique<WindowReaderEvents>(
        *log_, [this](std::int64_t value) { presenter_->ShowProgress(value); },
        [this] { presenter_->RecordsReplaced(); });
    // The status line is made before ReadSettings, because LoadLimitsAtStart may already report an
    // unreadable limits file on it.
    status_ = std::make_unique<StatusLine>(w_.Text4, options_.statusHold);
    connect(selection_, &FieldSelection::chartFieldRefused, this,
            [this](const QString& text) { status_->Show(text, {}, StatusKind::Refusal); });
    recordKeys_ = new RecordKeys(w_, *presenter_, this);
    recordKeys_->SortOutTextBoxes(this);

    // Start-up: the grid, the default screenshot folder, then conf.ini.
    ResetFieldGrid();
    // Settings come before the commands: BuildCommands uses confPath_, lastFolder_, recentFiles_,
    // noradId_ and lastKissTcp_.
    ReadSettings();
    BuildCommands();
    // Menus are connected after BuildCommands, since they connect to progress_, xyPlot_ and
    // influxExport_, which are made there.
    ConnectMenus();
    // Layout comes last: its after-placing step uses progress_ and status_.
    LayOutClientArea();
}

// How each control of the client area follows the window's size. The chart
// takes what the design's other rows leave; at its least it still shows a
// few grid lines, and below that the part above the bottom line scrolls.
// The bottom line stays in view: its status text gives up width first.
void Form1::LayOutClientArea() {
    constexpr int kLeastChartFrameHeight = 200; // room for the plot beside its rotated time labels
    constexpr int kLeastScrolledHeight = 60;
    constexpr int kLeastStatusWidth = 120;
    using A = ClientLayout::Anchor;
    // The allowance is zero in width and, in height, the chart frame's design height less
    // kLeastChartFrameHeight: a 450-pixel frame gives 250.
    scrolledLayout_ = new ClientLayout(w_.scrolledPart, kScrolledDesignSize,
                                     QSize(0, w_.Frame1->height() - kLeastChartFrameHeight));
    scrolledLayout_->Add(w_.SSTab1, A::kGrowWidth);
    for (QWidget* frame : {static_cast<QWidget*>(grid_->Frame2), static_cast<QWidget*>(grid_->Frame4)})
        scrolledLayout_->Add(frame, A::kGrowWidth);
    scrolledLayout_->AddPage(w_.hexdumpPage);
    scrolledLayout_->AddPage(w_.limitsPage);
    for (QWidget* label : {static_cast<QWidget*>(w_.Label5), static_cast<QWidget*>(w_.Label6)})
        scrolledLayout_->Add(label, A::kFollowRight);
    scrolledLayout_->Add(w_.Frame1, A::kGrowWidth | A::kGrowHeight);
    scrolledLayout_->Add(w_.MSChart2, A::kGrowWidth | A::kGrowHeight);
    for (QWidget* box : {static_cast<QWidget*>(w_.Check1), static_cast<QWidget*>(w_.CheckTimeAxis)})
        scrolledLayout_->Add(box, A::kFollowRight | A::kFollowBottom);
    // After each placement the grid spreads its columns over the width gained beyond the design
    // size.
    scrolledLayout_->SetAfterPlacing([this](QSize extra) { grid_->Spread(extra.width()); });
    scrolledLayout_->Place();

    // The outer layout may lose the status text's width less kLeastStatusWidth, and the scrolled
    // part's design height less kLeastScrolledHeight.
    clientLayout_ = new ClientLayout(w_.central, kClientDesignSize,
                                     QSize(w_.Text4->width() - kLeastStatusWidth,
                                           kScrolledDesignSize.height() - kLeastScrolledHeight));
    clientLayout_->Add(w_.clientScroll, A::kGrowWidth | A::kGrowHeight);
    clientLayout_->Add(w_.Command1, A::kFollowBottom);
    clientLayout_->Add(w_.Text4, A::kGrowWidth | A::kFollowBottom);
    for (QWidget* control : {static_cast<QWidget*>(w_.Text2), static_cast<QWidget*>(w_.HScroll1)})
        clientLayout_->Add(control, A::kFollowRight | A::kFollowBottom);
    // Never seen: it stays beyond the right edge.
    clientLayout_->Add(w_.List3, A::kFollowRight);
    // The progress bar, the status text's fit and the screenshot canvas are not in the layout;
    // they are placed again after each pass.
    clientLayout_->SetAfterPlacing([this](QSize) { PlaceOwnedControls(); });
    clientLayout_->Place();
    // Starts at the design size; PlaceOnScreen later fits the window to the screen.
    resize(DesignSize());
}

QSize Form1::DesignSize() const {
    // kClientDesignSize covers the client area only, so the menu bar's height at that width is
    // added.
    return kClientDesignSize + QSize(0, menuBar()->heightForWidth(kClientDesignSize.width()));
}

void Form1::PlaceOwnedControls() {
    // The progress bar covers the union of Text2 and the scroll bar, the same rectangle it was
    // created over.
    progress_->Place(w_.Text2->geometry().united(w_.HScroll1->geometry()));
    status_->Refit();
    FitPicture2();
}

// conf.ini from where it is found, and what depends on its place: the
// screenshot folder, the last folder and the recent-files list.
void Form1::ReadSettings() {
    const SettingsPlaces places =
        FindSettingsPlaces({options_.programFolder, options_.configHome, options_.picturesFolder, {}});
    // The trailing slash matters: Command1_Click compares imageFolder_ against the pictures folder
    // plus "/".
    imageFolder_ = PathBytes(places.imageFolder) + "/";
    confPath_ = PathBytes(places.confPath);
    const ConfSettings settings = ReadConfIni(confPath_);
    // Applied after the default image folder, so a folder named in conf.ini replaces it.
    ApplySettings(settings);
    lastFolder_ = std::make_unique<LastFolder>(confPath_, settings.lastFolder);
    // The recent-files list lives beside whichever conf.ini was found.
    recentFiles_ = std::make_unique<RecentFiles>(
        PathBytes(QFileInfo(places.confPath).absolutePath() + "/recent-files"));
    LoadLimitsAtStart(settings.limitsFile);
}

void Form1::LoadLimitsAtStart(const std::optional<std::string>& remembered) {
    const bool given = options_.limitsFile.has_value();
    // A --limits option wins over LIMITS_FILE in conf.ini; the error message names the source that
    // was used.
    const std::optional<std::string>& path = given ? options_.limitsFile : remembered;
    if (path) {
        LimitsRead read = ReadLimitsFile(*path);
        if (read.limits) {
            limits_.Replace(std::move(*read.limits), *path);
        } else {
            status_->Show(QString("%1 (%2): no limits are in force")
                              .arg(PathText(read.error), given ? QString("--limits") : QString("LIMITS_FILE in conf.ini")),
                          {PathText(*path)}, StatusKind::Error);
        }
    }
    // The presenter is told in every case, including when no file was named or the read failed.
    presenter_->LimitsChanged();
}

void Form1::LimitRowChosen(int field, int record) {
    // A limits row is ignored during a load, because the tables it points into are being written.
    if (loads_->IsLoading()) return;
    // The field is selected as a user click, then the view moves to the record the row names.
    selection_->Option1_Click(field);
    presenter_->GoTo(record);
}

// The open, export, recent-file and live commands, each given what it works on.
void Form1::BuildCommands() {
    progress_ = new LoadProgress(w_.central, w_.Text2->geometry().united(w_.HScroll1->geometry()));
    // Bytes read during a load advance the progress bar.
    events_->SetBytesReadSink([this](std::int64_t bytes) { progress_->Add(bytes); });
    // The window answers the commands' questions itself, privately.
    LoadWindow& loadWindow = *this;
    LiveWindow& liveWindow = *this;
    loads_ = std::make_unique<LoadCommands>(state_, session_, *events_, *status_, *progress_, loadWindow, archive_);
    recentMenu_ = new RecentFilesMenu(
        findChild<QMenu*>("MnuFile"), w_.MenuFileExit,
        *recentFiles_,
        [this](const RecentFile& file) {
            // Reopening a recent file is refused the same way as the open commands while a live
            // session or export runs.
            if (!RefusedWhileLive()) loads_->Reopen(file.kind, file.path);
        },
        this);
    exports_ = std::make_unique<ExportCommands>(ExportParts{&state_, &session_, &presenter_->View(), status_.get()});
    hexDump_ = std::make_unique<HexDumpCommands>(HexDumpParts{log_->Text3, options_.messages.get(), status_.get(), this,
                                                              &session_, [this] { return lastFolder_->Folder(); },
                                                              findChild<QMenu*>("MnuSettings")});
    live_ = std::make_unique<LiveCommand>(state_, *log_, *presenter_, *status_, liveWindow, lastKissTcp_,
                                          options_.liveClock);
    xyPlot_ = new XyPlotCommand(state_, this);
    connect(presenter_, &RecordPresenter::statesUpdated, xyPlot_, &XyPlotCommand::RecordsChanged);
    // The connect item reads as connect only while the live command is idle, and as disconnect in
    // every other phase.
    connect(live_.get(), &LiveCommand::phaseChanged, this, [this](LiveCommand::Phase phase) {
        w_.MnuConnectKissTcp->setText(phase == LiveCommand::Phase::Idle ? kConnectCaption : kDisconnectCaption);
    });
    ArchiveParts archiveParts{this, w_.MnuOpenArchive, w_.MnuCloseArchive, &archive_, loads_.get(), live_.get(),
                              &session_, status_.get(), options_.messages.get(),
                              [this] { return lastFolder_->Folder(); },
                              [this] { return w_.MSChart2->VisibleTimeRange(); }};
    archiveCommands_ = std::make_unique<ArchiveCommands>(std::move(archiveParts));
    SatnogsDbParts fetchParts{this,
                              w_.MnuFetchSatnogsDb,
                              &archive_,
                              loads_.get(),
                              status_.get(),
                              options_.satnogsDbQuestion.get(),
                              confPath_,
                              noradId_,
                              PathText(net::SatnogsDbKeyPath(PathBytes(options_.configHome))),
                              options_.satnogsDbUrl,
                              options_.satnogsDbWaits};
    satnogsDb_ = std::make_unique<SatnogsDbCommand>(std::move(fetchParts));
    // The fetch command learns of each archive open or close.
    connect(archiveCommands_.get(), &ArchiveCommands::archiveChanged, satnogsDb_.get(), &SatnogsDbCommand::ArchiveChanged);
    const auto lastFolder = [this] { return lastFolder_->Folder(); };
    fieldExtract_ = std::make_unique<FieldExtractCommand>(FieldExtractParts{this, &state_, &session_, &archive_, w_.MSChart2,
                                                                            status_.get(), options_.messages.get(),
                                                                            options_.fieldExtractQuestion.get(), lastFolder});
    influxExport_ = std::make_unique<InfluxExportCommand>(InfluxExportParts{
        this, &state_, &session_, &archive_, &sources_, status_.get(), options_.messages.get(),
        options_.influxExportQuestion.get(), lastFolder, [this] { return TablesChanging(); }});
    // Stations are looked up only while an archive is open; otherwise a record has none.
    presenter_->SetStationsOfRecord([this](FrameKind kind, int n) {
        return archive_.IsOpen() ? archive_.StationsOfRecord(kind, n) : std::vector<std::string>{};
    });
}

void Form1::CommandStarts() {
    // A refusal shown before gives way: the user has moved on.
    status_->UserActs();
    // Each command starts from an emptied Stm table and blank grid texts and values.
    ResetFieldGrid();
    presenter_->ClearValues();
}

// The dialog opens at the folder of the last file opened.
DialogOutcome Form1::AskFiles(OpenKind kind) { return options_.dialog->Show(this, kind, lastFolder_->Folder()); }

void Form1::TellTooManyFiles() { options_.messages->ShowMessage(this, QString::fromLatin1(kTooManyFilesMessage)); }

void Form1::FilesChosen(OpenKind kind, const std::vector<std::string>& paths) {
    recentFiles_->Add(kind, paths);
    recentMenu_->Refresh();
}

void Form1::FilesListed(const std::vector<std::string>& paths) {
    w_.List3->clear();
    for (const std::string& path : paths) w_.List3->addItem(PathText(path));
    // The list is sorted; its last file is the last one opened.
    if (!paths.empty()) lastFolder_->Remember(paths.back());
}

std::optional<KissTcpTarget> Form1::AskServer(const KissTcpTarget& last) {
    return options_.connectQuestion->Ask(this, last);
}

void Form1::ShowConnectError(const QString& text) { options_.messages->ShowError(this, text, kConnectTitle); }

bool Form1::IsInputFile(const std::string& path) const { return session_.IsInputFile(path); }

// A live session starts as "Open Kissfile" does.
void Form1::SessionStarts() {
    CommandStarts();
    // The counts are reset as for a KISS open, and the records' source is named Live.
    ResetCountsForOpen(state_, OpenKind::Kiss);
    sources_.CommandStarts(state_, std::string(archive::SourceKindName(archive::SourceKind::Live)), {});
}

void Form1::NameRecordsAfter(const std::string& path) { session_.NameRecordsAfter(path); }

// An unwritable conf.ini only loses the server for the next time.
void Form1::RememberServer(const KissTcpTarget& target) {
    // Host and port are two separate writes; a failure of either is silently ignored.
    WriteConfSetting(confPath_, "KISS_TCP_HOST", Latin1Bytes(target.host));
    WriteConfSetting(confPath_, "KISS_TCP_PORT", std::to_string(target.port));
}

QString Form1::LastOpenedFolder() const { return lastFolder_->Folder(); }

void Form1::ConnectMenus() {
    connect(w_.MenuFileOpen, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
    connect(w_.MnuOpenServerlog, &QAction::triggered, this, &Form1::MnuOpenServerlog_Click);
    connect(w_.MnuConnectKissTcp, &QAction::triggered, this, &Form1::MnuConnectKissTcp_Click);
    connect(w_.MenuFileExit, &QAction::triggered, this, &Form1::MenuFileExit_Click);
    connect(w_.WriteCSVFile, &QAction::triggered, this, &Form1::WriteCSVFile_Click);
    connect(w_.WriteTLMFile, &QAction::triggered, this, &Form1::WriteTLMFile_Click);
    connect(w_.WriteAVRCSVFile, &QAction::triggered, this, &Form1::WriteAVRCSVFile_Click);
    connect(w_.ExportFields, &QAction::triggered, this, [this] { fieldExtract_->ExportFields_Click(); });
    connect(w_.ExportInflux, &QAction::triggered, influxExport_.get(), &InfluxExportCommand::ExportInflux_Click);
    connect(w_.MnuInfo, &QAction::triggered, this, &Form1::MnuInfo_Click);
    connect(w_.MnuRecordLimit, &QAction::triggered, this, &Form1::MnuRecordLimit_Click);
    connect(w_.MnuPlotXy, &QAction::triggered, xyPlot_, &XyPlotCommand::Run);
    connect(w_.MSChart2, &FieldChart::plotXyRequested, xyPlot_, &XyPlotCommand::Run);
    connect(w_.MnuLoadLimits, &QAction::triggered, this, &Form1::MnuLoadLimits_Click);
    connect(w_.MnuClearLimits, &QAction::triggered, this, &Form1::MnuClearLimits_Click);
    connect(w_.CheckTimeAxis, &QCheckBox::clicked, this, [this](bool checked) {
        // The selection redraws with the new axis before the choice is written to conf.ini.
        selection_->TimeAxis_Click(checked);
        // Remembered for the next run; an unwritable conf.ini only loses that.
        WriteConfSetting(confPath_, "TIME_AXIS", checked ? "YES" : "NO");
    });
    connect(w_.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(progress_, &LoadProgress::stopClicked, this, &Form1::StopLoad);
    // Escape stops a load just as the progress bar's stop button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Form1::StopLoad);

}

Form1::~Form1() {
    // The info window is created without a parent, so it is closed here with the main window.
    if (info_) info_->close();
}

void Form1::ApplySettings(const ConfSettings& settings) {
    // Only keys present in conf.ini change anything; absent ones keep the defaults set before.
    if (settings.imageFolder) imageFolder_ = *settings.imageFolder;
    if (settings.screenshotVisible) w_.Command1->setVisible(*settings.screenshotVisible);
    if (settings.maxRecords) state_.SetMaxRecords(*settings.maxRecords);
    if (settings.kissTcpHost) lastKissTcp_.host = Latin1(*settings.kissTcpHost);
    if (settings.kissTcpPort) lastKissTcp_.port = *settings.kissTcpPort;
    if (settings.noradId) noradId_ = *settings.noradId;
    if (settings.timeAxis) {
        w_.CheckTimeAxis->setChecked(*settings.timeAxis);
        // setChecked does not emit clicked, so the chart's axis is set directly here.
        w_.MSChart2->SetTimeAxis(*settings.timeAxis);
    }
}

void Form1::ResetFieldGrid() {
    state_.EmptyTable(FrameKind::Stm);
    grid_->ResetTexts();
}

void Form1::MenuFileOpen_Click() {
    if (!RefusedWhileLive()) loads_->RunOpenCommand(OpenKind::Kiss);
}

void Form1::MnuOpenServerlog_Click() {
    if (!RefusedWhileLive()) loads_->RunOpenCommand(OpenKind::Satnogs);
}

void Form1::MnuConnectKissTcp_Click() {
    // A session would add records while the export reads them.
    if (influxExport_->IsRunning()) {
        status_->Show(kInfluxExportRunning, {}, StatusKind::Refusal);
        return;
    }
    live_->Command_Click();
}

// A load would reset the tables under the session's feet; the user ends the
// session first, so a pass is never cut short by a stray click.
bool Form1::RefusedWhileLive() {
    // The export check comes first, so a running export is the reason reported even during a live
    // session.
    if (influxExport_->IsRunning()) {
        status_->Show(kInfluxExportRunning, {}, StatusKind::Refusal);
        return true;
    }
    if (!live_->IsActive()) return false;
    status_->Show(kLiveRefusal, {}, StatusKind::Refusal);
    return true;
}

QString Form1::TablesChanging() const {
    // The first busy reason wins; an empty text means the tables are free to export.
    if (loads_->IsLoading()) return "A load is running: export when it has ended.";
    if (live_->IsActive()) return "A live session adds records: disconnect, then export.";
    if (satnogsDb_->IsRunning()) return "A fetch from the SatNOGS DB is running: export when it has ended.";
    return {};
}

void Form1::MenuFileExit_Click() {
    // StoppedToClose reads this flag once the stopped load ends, to exit instead of only closing.
    exitRequested_ = true;
    // A running load stops before its next file; the window then closes.
    if (loads_->RequestStop()) return;
    ExitNow();
}

void Form1::ExitNow() {
    if (info_) info_->close();
    close();
}

void Form1::StopLoad() { loads_->StopByUser(); }

void Form1::LoadRunning(bool running) {
    // The grid, the chart and the record view show whole files only: they
    // change at each file's end, and take no input in between. The exports,
    // the screenshot (it names the input) and the record limit wait too.
    for (QRadioButton* option : grid_->Option1) option->setEnabled(!running);
    // The limits are judged over the tables: they change, and their rows
    // answer, only when the load is not writing them.
    for (QWidget* widget : std::initializer_list<QWidget*>{w_.Frame1, w_.Command1, static_cast<QWidget*>(limitsTab_->LimitsTable)})
        widget->setEnabled(!running);
    presenter_->SetInputEnabled(!running);
    // The tables have been emptied for the command's records (an archive's
    // records are told by the archive itself).
    if (running)
        sources_.CommandStarts(state_,
                               std::string(archive::SourceKindName(session_.FileListKind() == OpenKind::Kiss
                                                                       ? archive::SourceKind::Kiss
                                                                       : archive::SourceKind::Satnogs)),
                               {});
    for (QAction* action : {w_.WriteCSVFile, w_.WriteTLMFile, w_.WriteAVRCSVFile, w_.ExportFields, w_.ExportInflux,
                            w_.MnuRecordLimit, w_.MnuPlotXy, w_.MnuLoadLimits,
                            w_.MnuClearLimits,
                            w_.MnuRecordPrevious, w_.MnuRecordNext, w_.MnuRecordFirst, w_.MnuRecordLast})
        action->setEnabled(!running);
    // Both commands are told when a load ends; each is checked for null first.
    if (!running && archiveCommands_) archiveCommands_->LoadEnded();
    if (!running && satnogsDb_) satnogsDb_->LoadEnded();
}

void Form1::StoppedToClose() {
    if (exitRequested_) {
        // A stop requested by the exit command also closes the info window; a stop from closeEvent
        // just closes again.
        ExitNow();
    } else {
        close();
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // The close is refused while a load is stopping; StoppedToClose closes again once it has
    // ended.
    if (loads_->RequestStop()) {
        event->ignore();
        return;
    }
    live_->Disconnect(); // the KISS log closed, the socket released
    QMainWindow::closeEvent(event);
}

void Form1::WriteCSVFile_Click() { exports_->WriteCSVFile_Click(); }

void Form1::WriteTLMFile_Click() { exports_->WriteTLMFile_Click(); }

void Form1::WriteAVRCSVFile_Click() { exports_->WriteAVRCSVFile_Click(); }

void Form1::MnuInfo_Click() {
    // Created on first use and kept, so later clicks raise the same window.
    if (!info_) info_ = new InfoWindow;
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void Form1::MnuRecordLimit_Click() {
    const std::optional<int> limit = options_.messages->AskNumber(
        this, "Record Limit", "Records per table (MAX_RECORDS, 0 for no limit):", state_.MaxRecords());
    // A cancelled question changes nothing; zero means no limit.
    if (!limit) return;
    // The new limit takes effect even when conf.ini cannot be written; the status then reports an
    // error.
    state_.SetMaxRecords(*limit);
    const bool written = WriteConfSetting(confPath_, "MAX_RECORDS", std::to_string(*limit));
    const QString saved = written ? QString("saved in %1").arg(PathText(confPath_))
                                  : QString("not saved: %1 could not be written").arg(PathText(confPath_));
    const QString limitText = *limit == 0 ? QString("no limit") : QString::number(*limit);
    status_->Show(QString("MAX_RECORDS %1 (%2)").arg(limitText, saved), {PathText(confPath_)},
                  written ? StatusKind::Answer : StatusKind::Error);
}

void Form1::MnuLoadLimits_Click() {
    status_->UserActs();
    const QString startFolder =
        limits_.Loaded() ? QFileInfo(PathText(limits_.Path())).absolutePath() : lastFolder_->Folder();
    const QString chosen = options_.messages->AskOpenPath(this, "Load Limits", startFolder,
                                                          {"Limits Files (*.toml)", "All Files (*)"});
    if (chosen.isEmpty()) return;
    // The absolute path is stored, so the conf.ini entry does not depend on the working directory.
    const std::string path = PathBytes(QFileInfo(chosen).absoluteFilePath());
    LimitsRead read = ReadLimitsFile(path);
    // A failed read leaves the limits in force unchanged and names both files in the status.
    if (!read.limits) {
        const QString kept = limits_.Loaded() ? QString("the limits of %1 stay").arg(PathText(limits_.Path()))
                                              : QString("no limits are in force");
        status_->Show(QString("%1: %2").arg(PathText(read.error), kept), {PathText(path), PathText(limits_.Path())},
                      StatusKind::Error);
        return;
    }
    limits_.Replace(std::move(*read.limits), path);
    presenter_->LimitsChanged();
    // A name holding a line end cannot be one line of conf.ini.
    const bool written = path.find_first_of("\r\n") == std::string::npos &&
                         WriteConfSetting(confPath_, "LIMITS_FILE", path);
    const QString saved = written ? QString("LIMITS_FILE saved in %1").arg(PathText(confPath_))
                                  : QString("LIMITS_FILE not saved: %1 could not be written").arg(PathText(confPath_));
    status_->Show(QString("Limits loaded from %1 (%2)").arg(PathText(path), saved), {PathText(path), PathText(confPath_)},
                  written ? StatusKind::Answer : StatusKind::Error);
}

void Form1::MnuClearLimits_Click() {
    limits_.Clear();
    presenter_->LimitsChanged();
    // An empty value clears the entry, so the next start loads no limits.
    const bool written = WriteConfSetting(confPath_, "LIMITS_FILE", "");
    const QString saved = written ? QString("LIMITS_FILE cleared in %1").arg(PathText(confPath_))
                                  : QString("LIMITS_FILE not cleared: %1 could not be written").arg(PathText(confPath_));
    status_->Show(QString("No limits (%1)").arg(saved), {PathText(confPath_)},
                  written ? StatusKind::Answer : StatusKind::Error);
}

void Form1::Command1_Click() {
    ScreenshotRequest request;
    request.clientArea = w_.central;
    request.hiddenDuringCopy = {w_.Check1, w_.CheckTimeAxis, w_.Command1};
    request.imageFolder = imageFolder_;
    // The user's pictures folder, taken when the program's folder is not
    // writable, may not exist yet on a fresh account; a folder set in
    // conf.ini is the user's own and is never made here.
    if (imageFolder_ == PathBytes(options_.picturesFolder) + "/") QDir().mkpath(options_.picturesFolder);
    // The input file's path goes into the request for the screenshot to name.
    request.inputPath = session_.CurrentInputPath();
    request.programFolder = options_.programFolder;
    ScreenshotCallbacks callbacks;
    callbacks.setStatus = [this](const QString& text) {
        // Each of the command's messages begins with the picture's path.
        const qsizetype end = std::max(text.lastIndexOf(".png"), text.lastIndexOf(".bmp"));
        status_->Show(text, end > 0 ? QStringList{text.left(end + 4)} : QStringList{}, StatusKind::Answer);
    };
    callbacks.showError = [this](const QString& text, const QString& title) {
        options_.messages->ShowError(this, text, title);
    };
    TakeScreenshot(request, callbacks);
}

void Form1::Option1_Click(int index) { selection_->Option1_Click(index); }

void Form1::OpenFiles(const QStringList& paths) {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) files.push_back(PathBytes(path));
    // An empty drop or list opens nothing; a refused one shows why on the status line.
    if (!files.empty() && !RefusedWhileLive()) loads_->OpenPaths(files);
}

bool Form1::IsLoading() const { return loads_->IsLoading(); }

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window is placed only on its first show; later shows keep where the user put it.
    if (placedOnScreen_) return;
    placedOnScreen_ = true;
    PlaceOnScreen();
}

void Form1::PlaceOnScreen() {
    // A window not yet on a screen falls back to the primary screen; with neither, it stays where
    // it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // Until a window manager has framed the window (its title bar makes the
    // top margin the widest) the frame is not known: room is kept for one.
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    // A top margin no wider than the bottom one means no title bar has been measured, so a border
    // and a title bar are estimated.
    if (frame.top() <= frame.bottom()) {
        constexpr int kBorder = 4;
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        frame = QMargins(kBorder, titleBar + kBorder, kBorder, kBorder);
    }
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = available.size() - frameExtra;
    // The design size shrinks to fit the screen, but never below the layouts' minimum hint.
    QSize fitted = DesignSize().boundedTo(room).expandedTo(minimumSizeHint());
    // A window too low for the grid and the least chart scrolls them: its
    // width takes the scroll bar too.
    const int aroundScrolled = DesignSize().height() - kScrolledDesignSize.height();
    if (fitted.height() - aroundScrolled < scrolledLayout_->SmallestSize().height())
        fitted.setWidth(std::min(room.width(), fitted.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w_.clientScroll)));
    resize(fitted);
    const QSize outer = fitted + frameExtra;
    // A window's position is that of its frame.
    move(available.left() + std::max(0, (available.width() - outer.width()) / 2),
         available.top() + std::max(0, (available.height() - outer.height()) / 2));
}

// The screenshot canvas always covers the whole client area; it stays hidden.
void Form1::FitPicture2() { w_.Picture2->setGeometry(w_.central->rect()); }

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag that carries URLs is accepted here; non-local ones are filtered out on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // Dropped files are refused during a load, which already owns the tables.
    if (loads_->IsLoading()) {
        status_->Show(kDropRefusal, {}, StatusKind::Refusal);
        return;
    }
    // The load runs after the drop has been answered, not inside it.
    QMetaObject::invokeMethod(this, [this, paths] { OpenFiles(paths); }, Qt::QueuedConnection);
}

} // namespace zelvora
