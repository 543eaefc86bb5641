// Helpers of the window tests: a file dialog and message boxes answered by
// the test, sample paths, and a window built with them.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <array>
#include <cstring>

#include "chart/field_chart.h"
#include "connect_dialog.h"
#include "hex_dump_view.h"
#include "tab_control.h"
#include "core/kiss_reader.h"
#include "core/reader_events.h"
#include "file_dialog.h"
#include "form1.h"
#include "intake/satnogs_reader.h"
#include "user_messages.h"

namespace zelvora::testing {

inline QString SamplesDir() { return QStringLiteral(ZELVORA_SAMPLES_DIR); }
inline QString SampleKiss() { return SamplesDir() + "/pass-2020-07-21.kss"; }
inline QString SampleSatnogs() { return SamplesDir() + "/satnogs-2020-07-21.csv"; }

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A whole file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the dialog with the outcomes queued by the test, in order; a
// cancel when none is left. Runs an optional action while "shown".
class ScriptedDialog : public OpenFileDialog {
public:
    struct Answer {
        DialogOutcome outcome;
        std::function<void()> whileShown;
    };
    std::deque<Answer> answers;
    std::vector<OpenKind> kindsAsked;
    QStringList startFolders; // where each showing started

    DialogOutcome Show(QWidget*, OpenKind kind, const QString& startFolder) override {
        kindsAsked.push_back(kind);
        startFolders << startFolder;
        if (answers.empty()) return {};
        Answer answer = std::move(answers.front());
        answers.pop_front();
        if (answer.whileShown) answer.whileShown();
        return answer.outcome;
    }
    void Select(const std::string& selectionText) {
        answers.push_back({{DialogOutcome::Kind::Selected, selectionText}, {}});
    }
    void Cancel() { answers.push_back({{DialogOutcome::Kind::Cancelled, {}}, {}}); }
    void TooLarge() { answers.push_back({{DialogOutcome::Kind::TooLarge, {}}, {}}); }
};

class RecordingMessages : public UserMessages {
public:
    QStringList messages;
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    void ShowError(QWidget*, const QString& text, const QString& title) override { messages << title + ": " + text; }
    // The next number the user types; nullopt cancels the question.
    std::optional<int> nextNumber;
    std::optional<int> AskNumber(QWidget*, const QString& title, const QString& label, int current) override {
        messages << title + ": " + label + " [" + QString::number(current) + "]";
        return std::exchange(nextNumber, std::nullopt);
    }
    // The answers to the next questions, in order (-1 closes one unanswered,
    // as when none is left); the answers each question offered.
    std::deque<int> choices;
    std::vector<QStringList> answersOffered;
    int AskChoice(QWidget*, const QString& title, const QString& text, const QStringList& answers) override {
        messages << title + ": " + text;
        answersOffered.push_back(answers);
        if (choices.empty()) return -1;
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    // The files chosen in the next save dialogs, in order (a cancel when none
    // is left); where each dialog started and what it offered.
    std::deque<QString> savePaths;
    QStringList saveSuggestions;
    QStringList saveFilters;
    QString AskSavePath(QWidget*, const QString&, const QString& suggested, const QStringList& filters) override {
        saveSuggestions << suggested;
        saveFilters = filters;
        if (savePaths.empty()) return {};
        QString path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    // The files chosen in the next open dialogs, in order (a cancel when
    // none is left); where each dialog started and what it offered.
    std::deque<QString> openPaths;
    QStringList openFolders;
    QStringList openFilters;
    QString AskOpenPath(QWidget*, const QString&, const QString& startFolder, const QStringList& filters) override {
        openFolders << startFolder;
        openFilters = filters;
        if (openPaths.empty()) return {};
        QString path = openPaths.front();
        openPaths.pop_front();
        return path;
    }
    // The archives chosen in the next "Open Archive" dialogs, in order (a
    // cancel when none is left); where each dialog started.
    std::deque<QString> archivePaths;
    QStringList archiveFolders;
    QString AskArchivePath(QWidget*, const QString&, const QString& startFolder) override {
        archiveFolders << startFolder;
        if (archivePaths.empty()) return {};
        QString path = archivePaths.front();
        archivePaths.pop_front();
        return path;
    }
};

// Answers "Connect KISS TCP..." with the targets queued by the test, in
// order; a cancel when none is left. Keeps what the dialog was offered.
class ScriptedConnect : public ConnectQuestion {
public:
    std::deque<KissTcpTarget> answers;
    std::vector<KissTcpTarget> offered;

    std::optional<KissTcpTarget> Ask(QWidget*, const KissTcpTarget& last) override {
        offered.push_back(last);
        if (answers.empty()) return std::nullopt;
        KissTcpTarget answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A window with the scripted dialogs and messages; conf.ini is looked for in
// programFolder, else in configHome, by default a scratch folder of its own
// so that no test reads or writes the user's settings.
struct TestWindow {
    ScriptedDialog* dialog = nullptr;
    RecordingMessages* messages = nullptr;
    ScriptedConnect* connectQuestion = nullptr;
    QTemporaryDir scratchHome;
    std::unique_ptr<Form1> form;

    explicit TestWindow(const QString& programFolder = QDir::tempPath() + "/zelvora-no-conf",
                        const QString& configHome = {}, MillisClock liveClock = {},
                        std::optional<std::string> limitsFile = {},
                        const std::function<void(Form1Options&)>& customize = {}) {
        auto scripted = std::make_unique<ScriptedDialog>();
        auto recording = std::make_unique<RecordingMessages>();
        dialog = scripted.get();
        messages = recording.get();
        Form1Options options;
        options.dialog = std::move(scripted);
        options.messages = std::move(recording);
        auto connectScript = std::make_unique<ScriptedConnect>();
        connectQuestion = connectScript.get();
        options.connectQuestion = std::move(connectScript);
        options.liveClock = std::move(liveClock);
        options.limitsFile = std::move(limitsFile);
        options.programFolder = programFolder;
        options.configHome = configHome.isEmpty() ? scratchHome.path() + "/config" : configHome;
        options.picturesFolder = scratchHome.path() + "/Pictures";
        if (customize) customize(options);
        form = std::make_unique<Form1>(std::move(options));
    }
    Form1* operator->() const { return form.get(); }
};

// The window's controls as a user finds them: each by its objectName. A
// control that is missing stops the test at once.
template <class T>
T* Control(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("the window has no control %s", name);
    return found;
}

inline Form1Widgets WidgetsOf(const QObject* window) {
    Form1Widgets w;
    w.central = Control<QWidget>(window, "clientArea");
    w.clientScroll = Control<QScrollArea>(window, "clientScroll");
    w.MenuFileOpen = Control<QAction>(window, "MenuFileOpen");
    w.MnuOpenServerlog = Control<QAction>(window, "MnuOpenServerlog");
    w.MenuFileExit = Control<QAction>(window, "MenuFileExit");
    w.MnuConnectKissTcp = Control<QAction>(window, "MnuConnectKissTcp");
    w.MnuLoadLimits = Control<QAction>(window, "MnuLoadLimits");
    w.MnuClearLimits = Control<QAction>(window, "MnuClearLimits");
    w.WriteCSVFile = Control<QAction>(window, "WriteCSVFile");
    w.WriteTLMFile = Control<QAction>(window, "WriteTLMFile");
    w.WriteAVRCSVFile = Control<QAction>(window, "WriteAVRCSVFile");
    w.MnuRecordPrevious = Control<QAction>(window, "MnuRecordPrevious");
    w.MnuRecordNext = Control<QAction>(window, "MnuRecordNext");
    w.MnuRecordFirst = Control<QAction>(window, "MnuRecordFirst");
    w.MnuRecordLast = Control<QAction>(window, "MnuRecordLast");
    w.MnuRecordLimit = Control<QAction>(window, "MnuRecordLimit");
    w.MnuPlotXy = Control<QAction>(window, "MnuPlotXy");
    w.MnuInfo = Control<QAction>(window, "MnuInfo");
    w.SSTab1 = Control<TabControl>(window, "SSTab1");
    w.telemetryPage = Control<QWidget>(window, "telemetryPage");
    w.hexdumpPage = Control<QWidget>(window, "hexdumpPage");
    w.limitsPage = Control<QWidget>(window, "limitsPage");
    w.Label1 = Control<QLabel>(window, "Label1");
    w.Label5 = Control<QLabel>(window, "Label5");
    w.Label6 = Control<QLabel>(window, "Label6");
    w.Frame1 = Control<QGroupBox>(window, "Frame1");
    w.MSChart2 = Control<FieldChart>(window, "MSChart2");
    w.Check1 = Control<QCheckBox>(window, "Check1");
    w.CheckTimeAxis = Control<QCheckBox>(window, "CheckTimeAxis");
    w.Command1 = Control<QPushButton>(window, "Command1");
    w.Text4 = Control<QLineEdit>(window, "Text4");
    w.Text2 = Control<QLineEdit>(window, "Text2");
    w.HScroll1 = Control<QScrollBar>(window, "HScroll1");
    w.Picture2 = Control<QWidget>(window, "Picture2");
    w.List3 = Control<QListWidget>(window, "List3");
    return w;
}

// The field grid's controls, placed by the field each carries in "index".
struct GridControls {
    std::array<QRadioButton*, kFieldCount> Option1{};
    std::array<QLineEdit*, kFieldCount> Text1{};
    std::array<QLabel*, kFieldCount> Label2{};
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame4 = nullptr;
};

template <class T, std::size_t N>
void PlaceByIndex(const QObject* window, const char* name, std::array<T*, N>& controls) {
    for (T* control : window->findChildren<T*>(QString::fromLatin1(name)))
        controls.at(static_cast<std::size_t>(control->property("index").toInt())) = control;
    for (T* control : controls)
        if (!control) qFatal("the window lacks a control %s", name);
}

inline GridControls GridOf(const QObject* window) {
    GridControls grid;
    PlaceByIndex(window, "Option1", grid.Option1);
    PlaceByIndex(window, "Text1", grid.Text1);
    PlaceByIndex(window, "Label2", grid.Label2);
    grid.Frame2 = Control<QGroupBox>(window, "Frame2");
    grid.Frame4 = Control<QGroupBox>(window, "Frame4");
    return grid;
}

// The "Hexdump" tab's controls.
struct LogControls {
    HexDumpView* Text3 = nullptr;
    QPlainTextEdit* Text5 = nullptr;
    QPushButton* CommandClearHexDump = nullptr;
};

inline LogControls LogOf(const QObject* window) {
    return {Control<HexDumpView>(window, "Text3"), Control<QPlainTextEdit>(window, "Text5"),
            Control<QPushButton>(window, "CommandClearHexDump")};
}

// The progress bar and Stop button that stand over the counter while a load runs.
inline QProgressBar* LoadBarOf(const QObject* window) { return Control<QProgressBar>(window, "LoadProgress"); }
inline QPushButton* StopButtonOf(const QObject* window) { return Control<QPushButton>(window, "LoadStop"); }

// The field whose option button is chosen; -1 when none is.
inline int ChosenFieldOf(const QObject* window) {
    const GridControls grid = GridOf(window);
    for (int i = 0; i < kFieldCount; ++i)
        if (grid.Option1[static_cast<std::size_t>(i)]->isChecked()) return i;
    return -1;
}

// The Info window while it is open (a window of its own), else nullptr.
inline QWidget* InfoWindowShown() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "Info" && top->isVisible()) return top;
    return nullptr;
}

// Loads run on a thread of their own and a command returns once its load has
// started: this waits, running the window's events, until the window has
// handled the load's end (and that of a SatNOGS load that follows a KISS load
// of the same command). False when it has not ended within a minute.
inline bool WaitForLoad(Form1* form) {
    return QTest::qWaitFor([form] { return !form->IsLoading(); }, 60000);
}
inline bool WaitForLoad(const TestWindow& window) { return WaitForLoad(window.form.get()); }

inline Form1Widgets WidgetsOf(const TestWindow& window) { return WidgetsOf(window.form.get()); }
inline GridControls GridOf(const TestWindow& window) { return GridOf(window.form.get()); }
inline LogControls LogOf(const TestWindow& window) { return LogOf(window.form.get()); }
inline QProgressBar* LoadBarOf(const TestWindow& window) { return LoadBarOf(window.form.get()); }
inline QPushButton* StopButtonOf(const TestWindow& window) { return StopButtonOf(window.form.get()); }
inline int ChosenFieldOf(const TestWindow& window) { return ChosenFieldOf(window.form.get()); }

// Shows the window as the active one, as keyboard input needs.
inline void ShowActive(Form1* window) {
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// What the engine alone makes of files, to compare the window with.
inline TelemetryState ReadAlone(const std::vector<std::pair<OpenKind, QString>>& files) {
    TelemetryState state;
    ReaderEvents quiet;
    for (const auto& [kind, path] : files) {
        if (kind == OpenKind::Kiss) ReadKissLog(state, Bytes(path), quiet);
        else ReadSatnogsCsv(state, Bytes(path), quiet);
    }
    return state;
}

// Every record of both tables, values bit for bit, beacon and time texts.
inline void CompareRecords(const TelemetryState& actual, const TelemetryState& expected) {
    QCOMPARE(actual.Count(FrameKind::Stm), expected.Count(FrameKind::Stm));
    QCOMPARE(actual.Count(FrameKind::Avr), expected.Count(FrameKind::Avr));
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        for (int n = 1; n <= expected.Count(kind); ++n) {
            const TelemetryRecord& a = actual.Record(kind, n);
            const TelemetryRecord& e = expected.Record(kind, n);
            QVERIFY2(std::memcmp(a.values.data(), e.values.data(), sizeof a.values) == 0,
                     qPrintable(QString("record %1 of %2").arg(n).arg(kind == FrameKind::Stm ? "STM32" : "AVR")));
            QCOMPARE(a.rxTime, e.rxTime);
            QCOMPARE(a.beaconText, e.beaconText);
        }
    }
}

} // namespace zelvora::testing
