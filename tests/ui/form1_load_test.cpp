// Loading through the window: the two open commands with the dialog answered
// by the test, the record view and its scroll bar, the exports' status
// texts, the Info window, refused and stopped loads, and a picture of the
// window after loading the samples.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "chart/field_chart.h"
#include "core/value_text.h"
#include "decimal_separator.h"
#include "tests/support/csv_bytes.h"
#include "export/csv_export.h"
#include "field_grid.h"
#include "field_selection.h"
#include "hex_dump_view.h"
#include "info_window.h"
#include "load_commands.h"
#include "log_tab.h"
#include "tab_control.h"
#include "file_dialog.h"
#include "window_colors.h"
#include "tests/support/satnogs_text.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

bool CopyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

std::string Nul() { return std::string(1, '\0'); }

// The value text the grid shows for value `field` of a record.
QString Expected(const TelemetryRecord& record, int field) {
    return QString::fromStdString(
        ValueText(kFields[static_cast<std::size_t>(field)].format, record.values[static_cast<std::size_t>(field)],
                  LocaleDecimalSeparator()));
}

} // namespace

class Form1LoadTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void kissLoadOfOneFile();
    void severalFilesLoadInSortedOrder();
    void satnogsLoadAppendsAvrRecords();
    void cancelWithEmptyListLoadsNothing();
    void cancelledDialogLeavesTheWindowAsItWas_data();
    void cancelledDialogLeavesTheWindowAsItWas();
    void cancelledDialogReadsTheListAgainAfterTheTablesChanged_data();
    void cancelledDialogReadsTheListAgainAfterTheTablesChanged();
    void tooLargeSelectionShowsTheMessage();
    void valueTextsUseTheLocaleSeparator();
    void scrollingShowsRecordAndCounter();
    void smallerLoadMovesThePositionDown();
    void exportsBeforeAnyLoadSayNoInputFile();
    void exportsWriteBesideTheInput();
    void failedExportAndUnreadableInputAreNamed();
    void fullTableIsNamedOnTheStatusLine();
    void dialogFiltersInQtNotation();
    void selectionTextOfChosenFiles();
    void infoWindowExistsOnceOnly();
    void secondLoadDuringALoadIsRefused();
    void exitDuringALoadStopsItAndCloses();
    void closingTheWindowDuringALoadStopsItThenCloses();
    void closingDuringASatnogsFileStopsAtItsNextHundredthLine();
    void filesFromTheCommandLineLoadKissFirst();
    void droppedFilesLoadLikeTheCommandLine();
    void filesDroppedOnTheLogBoxesLoadToo();
    void hexDumpOfALargeLogArrivesWhole();
    void clearButtonEmptiesOnlyTheHexDumpLog();
    void windowPictureAfterLoadingTheSamples();

private:
    QTemporaryDir dir_;
    QString kiss_;
    QString satnogs_;
};

void Form1LoadTest::init() {
    QVERIFY(dir_.isValid());
    kiss_ = dir_.path() + "/pass.kss";
    satnogs_ = dir_.path() + "/obs.csv";
    QVERIFY(CopyFile(SampleKiss(), kiss_));
    QVERIFY(CopyFile(SampleSatnogs(), satnogs_));
}

void Form1LoadTest::kissLoadOfOneFile() {
    const TelemetryState alone = ReadAlone({{OpenKind::Kiss, kiss_}});
    QVERIFY(alone.Count(FrameKind::Stm) > 1 && alone.Count(FrameKind::Avr) > 0);

    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->findChild<QAction*>("MenuFileOpen")->trigger();
    QVERIFY(WaitForLoad(window));

    QCOMPARE(window.dialog->kindsAsked, std::vector<OpenKind>{OpenKind::Kiss});
    QCOMPARE(window->State().Count(FrameKind::Stm), alone.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), alone.Count(FrameKind::Avr));
    QCOMPARE(window->Session().CurrentInputPath(), Bytes(kiss_));
    const Form1Widgets& w = WidgetsOf(window);
    QCOMPARE(w.List3->count(), 1);
    QCOMPARE(w.List3->item(0)->text(), kiss_);
    QCOMPARE(w.Text4->text(), kiss_);
    QCOMPARE(w.Text2->text(), QString("#1 / %1").arg(alone.Count(FrameKind::Stm)));
    QCOMPARE(w.HScroll1->maximum(), alone.Count(FrameKind::Stm));

    // Field 1 is selected and charted, the grid shows record 1.
    const GridControls grid = GridOf(window);
    QVERIFY(grid.Option1[1]->isChecked());
    QCOMPARE(w.Frame1->title(), QString("Config"));
    QCOMPARE(grid.Text1[1]->palette().color(QPalette::Base), kSelectedValueColor);
    QCOMPARE(w.MSChart2->SeriesCount(), 1);
    QCOMPARE(w.MSChart2->RowCount(), alone.Count(FrameKind::Stm));
    for (int field : {0, 6, 7, 12, 30}) QCOMPARE(grid.Text1[field]->text(), Expected(alone.Record(FrameKind::Stm, 1), field));
    for (int field : {31, 34, 39, 44}) QCOMPARE(grid.Text1[field]->text(), Expected(alone.Record(FrameKind::Avr, 1), field));
    QCOMPARE(w.Label6->text(), QString::fromLatin1(alone.Record(FrameKind::Stm, 1).rxTime.c_str()));
    QCOMPARE(w.Label1->text(), QString::fromLatin1(alone.Record(FrameKind::Avr, 1).beaconText.c_str()));

    // Every 82-byte frame is a line of the hex dump; the busy pointer is gone.
    const QString dump = LogOf(window).Text3->Text();
    QVERIFY(dump.endsWith('\n'));
    QVERIFY(dump.count('\n') >= alone.Count(FrameKind::Stm) + alone.Count(FrameKind::Avr));
    QVERIFY(!dump.contains('\r'));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void Form1LoadTest::severalFilesLoadInSortedOrder() {
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/A.kss"));
    const TelemetryState alone = ReadAlone({{OpenKind::Kiss, kiss_}});

    TestWindow window;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "b.kss" + Nul() + "A.kss");
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));

    const QListWidget* list = WidgetsOf(window).List3;
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), dir_.path() + "/A.kss");
    QCOMPARE(list->item(1)->text(), dir_.path() + "/b.kss");
    QCOMPARE(window->State().Count(FrameKind::Stm), 2 * alone.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), 2 * alone.Count(FrameKind::Avr));
    QCOMPARE(WidgetsOf(window).Text4->text(), dir_.path() + "/b.kss");
}

void Form1LoadTest::satnogsLoadAppendsAvrRecords() {
    const TelemetryState kissAlone = ReadAlone({{OpenKind::Kiss, kiss_}});
    const TelemetryState both = ReadAlone({{OpenKind::Kiss, kiss_}, {OpenKind::Satnogs, satnogs_}});
    const TelemetryState satnogsAlone = ReadAlone({{OpenKind::Satnogs, satnogs_}});

    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window.dialog->Select(Bytes(satnogs_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(window));

    QCOMPARE(window.dialog->kindsAsked.back(), OpenKind::Satnogs);
    QCOMPARE(window->State().Count(FrameKind::Stm), satnogsAlone.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), kissAlone.Count(FrameKind::Avr) + satnogsAlone.Count(FrameKind::Avr));
    QCOMPARE(window->State().Count(FrameKind::Avr), both.Count(FrameKind::Avr));
    QVERIFY(!LogOf(window).Text5->toPlainText().isEmpty());
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#1 / %1").arg(satnogsAlone.Count(FrameKind::Stm)));
}

void Form1LoadTest::cancelWithEmptyListLoadsNothing() {
    TestWindow window;
    window.dialog->Cancel();
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);
    QCOMPARE(window->State().Count(FrameKind::Avr), 0);
    QCOMPARE(WidgetsOf(window).List3->count(), 0);
    QVERIFY(window->Session().CurrentInputPath().empty());
    QVERIFY(LogOf(window).Text3->Text().isEmpty());
    QVERIFY(WidgetsOf(window).Text2->text().isEmpty());
    QVERIFY(!GridOf(window).Option1[1]->isChecked());
}

void Form1LoadTest::cancelledDialogLeavesTheWindowAsItWas_data() {
    QTest::addColumn<bool>("satnogsToo"); // the list came from a KISS log and a SatNOGS export opened together
    QTest::addColumn<bool>("cancelSatnogs"); // "Open SatNOGS CSV" is cancelled, else "Open Kissfile"
    QTest::newRow("KISS list, Open Kissfile cancelled") << false << false;
    QTest::newRow("KISS list, Open SatNOGS CSV cancelled") << false << true;
    // Reading the SatNOGS list again would append its AVR records a second time.
    QTest::newRow("SatNOGS list after a KISS log, Open Kissfile cancelled") << true << false;
    QTest::newRow("SatNOGS list after a KISS log, Open SatNOGS CSV cancelled") << true << true;
}

// The records, the counts, the grid, the chart, the list and the log stay as
// they were, and nothing is read: the files, emptied meanwhile, would show it.
void Form1LoadTest::cancelledDialogLeavesTheWindowAsItWas() {
    QFETCH(bool, satnogsToo);
    QFETCH(bool, cancelSatnogs);
    TestWindow window;
    window->OpenFiles(satnogsToo ? QStringList{kiss_, satnogs_} : QStringList{kiss_});
    QVERIFY(WaitForLoad(window));
    const int stmCount = window->State().Count(FrameKind::Stm);
    const int avrCount = window->State().Count(FrameKind::Avr);
    const auto thirdRecord = window->State().Record(FrameKind::Stm, 3).values;
    QVERIFY(stmCount >= 3 && avrCount > 0);
    const Form1Widgets& w = WidgetsOf(window);
    QVERIFY(w.HScroll1->maximum() > 2);
    w.HScroll1->setValue(2);
    const QString shownValue = GridOf(window).Text1[6]->text();
    const QString counter = w.Text2->text();
    const QString status = w.Text4->text();
    const int chartRows = w.MSChart2->RowCount();
    const QString dump = LogOf(window).Text3->Text();
    const QString summary = LogOf(window).Text5->toPlainText();
    QVERIFY(WriteAll(kiss_, {}) && WriteAll(satnogs_, {}));

    window.dialog->Cancel();
    cancelSatnogs ? window->MnuOpenServerlog_Click() : window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window.dialog->kindsAsked.size(), std::size_t{1});
    QCOMPARE(window->State().Count(FrameKind::Stm), stmCount);
    QCOMPARE(window->State().Count(FrameKind::Avr), avrCount);
    QCOMPARE(window->State().Record(FrameKind::Stm, 3).values, thirdRecord);
    QCOMPARE(LogOf(window).Text3->Text(), dump);
    QCOMPARE(LogOf(window).Text5->toPlainText(), summary);
    QCOMPARE(w.HScroll1->value(), 2);
    QCOMPARE(GridOf(window).Text1[6]->text(), shownValue);
    QCOMPARE(w.Text2->text(), counter);
    QCOMPARE(w.Text4->text(), status);
    QCOMPARE(w.MSChart2->RowCount(), chartRows);
    QCOMPARE(w.List3->count(), 1);
    QCOMPARE(window->Session().FileListKind(), satnogsToo ? OpenKind::Satnogs : OpenKind::Kiss);
}

void Form1LoadTest::cancelledDialogReadsTheListAgainAfterTheTablesChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another record limit") << "limit";
    QTest::newRow("a stopped load of the list") << "stop";
}

// What the list gives can then be shown only by reading it again: with the
// reader that filled the list (a cancelled "Open SatNOGS CSV" reads the KISS
// list as KISS logs, with the counts of a KISS command).
void Form1LoadTest::cancelledDialogReadsTheListAgainAfterTheTablesChanged() {
    QFETCH(QString, change);
    TestWindow window;
    HexDumpView* text3 = LogOf(window).Text3;
    QString dumpBefore;
    int limit = kTableCapacity;
    if (change == "limit") {
        window.dialog->Select(Bytes(kiss_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        dumpBefore = text3->Text();
        limit = 5;
        window.messages->nextNumber = limit;
        WidgetsOf(window).MnuRecordLimit->trigger();
        QCOMPARE(window->State().MaxRecords(), limit);
    } else {
        // Stopped before its first file: the list is set, its records are not read.
        window->OpenFiles({kiss_});
        window->StopLoad();
        QVERIFY(WaitForLoad(window));
        QCOMPARE(window->State().Count(FrameKind::Stm), 0);
    }
    TelemetryState alone;
    alone.SetMaxRecords(limit);
    ReaderEvents quiet;
    ReadKissLog(alone, Bytes(kiss_), quiet);
    QVERIFY(alone.Count(FrameKind::Stm) > 0);

    window.dialog->Cancel();
    window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), alone.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), alone.Count(FrameKind::Avr));
    QCOMPARE(window->State().Record(FrameKind::Stm, 1).values, alone.Record(FrameKind::Stm, 1).values);
    QCOMPARE(GridOf(window).Text1[0]->text(), Expected(alone.Record(FrameKind::Stm, 1), 0));
    QCOMPARE(WidgetsOf(window).List3->count(), 1);
    // The log gets the list's dump once more; nothing is cleared.
    const QString dump = text3->Text();
    QVERIFY(dump.startsWith(dumpBefore));
    QVERIFY(dump.size() > dumpBefore.size());
    if (!dumpBefore.isEmpty()) QCOMPARE(dump.mid(dumpBefore.size()), dumpBefore);
}

void Form1LoadTest::tooLargeSelectionShowsTheMessage() {
    const TelemetryState alone = ReadAlone({{OpenKind::Kiss, kiss_}});
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    const QString dumpBefore = LogOf(window).Text3->Text();

    window.dialog->TooLarge();
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window.messages->messages, QStringList{QString::fromUtf8("Es wurden zu viele Dateien ausgew\u00E4hlt!")});
    QCOMPARE(window->State().Count(FrameKind::Stm), 0); // the reset came before the dialog
    QCOMPARE(window->State().Count(FrameKind::Avr), 0);
    QCOMPARE(WidgetsOf(window).List3->count(), 1);
    QCOMPARE(LogOf(window).Text3->Text(), dumpBefore); // nothing loaded
    for (QLineEdit* box : GridOf(window).Text1) QVERIFY(box->text().isEmpty());
    QVERIFY(alone.Count(FrameKind::Stm) > 0);
}

void Form1LoadTest::valueTextsUseTheLocaleSeparator() {
    const TelemetryState alone = ReadAlone({{OpenKind::Kiss, kiss_}});
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->WriteTLMFile_Click();
    QLocale::setDefault(before);

    // Two decimals with a comma, no grouping; whole numbers stay plain.
    for (int field : {6, 7, 12, 13, 34}) {
        const TelemetryRecord& record = field == 34 ? alone.Record(FrameKind::Avr, 1) : alone.Record(FrameKind::Stm, 1);
        const std::string point =
            ValueText(DisplayFormat::TwoDecimals, record.values[static_cast<std::size_t>(field)], '.');
        QString comma = QString::fromStdString(point);
        comma.replace('.', ',');
        QCOMPARE(GridOf(window).Text1[field]->text(), comma);
        QVERIFY(comma.contains(','));
    }
    QVERIFY(!GridOf(window).Text1[0]->text().contains(','));
    const QList<QByteArray> report = ReadAll(dir_.path() + "/pass.tlm").split('\n');
    QVERIFY(report.size() > 5 + 6);
    QVERIFY(report[5 + 6].startsWith("3v3 Current         : " + GridOf(window).Text1[6]->text().toLatin1() + " mA"));
}

void Form1LoadTest::scrollingShowsRecordAndCounter() {
    const TelemetryState alone = ReadAlone({{OpenKind::Kiss, kiss_}});
    QVERIFY(alone.Count(FrameKind::Stm) >= 3);
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QScrollBar* bar = WidgetsOf(window).HScroll1;

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#3 / %1").arg(alone.Count(FrameKind::Stm)));
    QCOMPARE(GridOf(window).Text1[7]->text(), Expected(alone.Record(FrameKind::Stm, 3), 7));
    QCOMPARE(GridOf(window).Text1[39]->text(), Expected(alone.Record(FrameKind::Avr, 3), 39));
    QCOMPARE(WidgetsOf(window).Label6->text(), QString::fromLatin1(alone.Record(FrameKind::Stm, 3).rxTime.c_str()));

    bar->setValue(alone.Count(FrameKind::Stm) + 5); // clamped by the bar to its maximum
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#%1 / %1").arg(alone.Count(FrameKind::Stm)));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#1 / %1").arg(alone.Count(FrameKind::Stm)));
    // The highlight and selection are not touched by scrolling.
    QVERIFY(GridOf(window).Option1[1]->isChecked());
}

void Form1LoadTest::smallerLoadMovesThePositionDown() {
    const TelemetryState kissAlone = ReadAlone({{OpenKind::Kiss, kiss_}});
    const TelemetryState twice = ReadAlone({{OpenKind::Kiss, kiss_}, {OpenKind::Kiss, kiss_}});
    QVERIFY(twice.Count(FrameKind::Stm) > kissAlone.Count(FrameKind::Stm));
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/second.kss"));
    TestWindow window;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "pass.kss" + Nul() + "second.kss");
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    WidgetsOf(window).HScroll1->setValue(twice.Count(FrameKind::Stm));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(WidgetsOf(window).HScroll1->value(), kissAlone.Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(window).Text2->text(), QString("#%1 / %1").arg(kissAlone.Count(FrameKind::Stm)));

    // A file without telemetry shows no record: nothing of the file before
    // stays beside its empty boxes, in the window or in its TLM report.
    const Form1Widgets& w = WidgetsOf(window);
    QVERIFY(!w.Label1->text().isEmpty() && !w.Label6->text().isEmpty());
    QFile empty(dir_.path() + "/empty.kss");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    window.dialog->Select(Bytes(empty.fileName()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), 0);
    QCOMPARE(w.Text2->text(), QString());
    QCOMPARE(w.Label6->text(), QString());
    QCOMPARE(w.Label1->text(), QString());
    QCOMPARE(w.HScroll1->maximum(), 1);
    QCOMPARE(w.HScroll1->value(), 1);
    QVERIFY(GridOf(window).Text1[0]->text().isEmpty());
    window->WriteTLMFile_Click();
    const QList<QByteArray> report = ReadAll(dir_.path() + "/empty.tlm").split('\n');
    QVERIFY(report.size() > 4);
    QCOMPARE(report[3], QByteArray("\r")); // the beacon's line
    QVERIFY(report[5].startsWith("ID "));
    QVERIFY(report[5].endsWith(":  \r"));

    // The next file shows its first record.
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(w.Text2->text(), QString("#1 / %1").arg(kissAlone.Count(FrameKind::Stm)));
    QCOMPARE(w.Label6->text(), QString::fromLatin1(kissAlone.Record(FrameKind::Stm, 1).rxTime.c_str()));
}

void Form1LoadTest::exportsBeforeAnyLoadSayNoInputFile() {
    TestWindow window;
    window->findChild<QAction*>("WriteCSVFile")->trigger();
    QCOMPARE(WidgetsOf(window).Text4->text(), QString("no input file"));
    WidgetsOf(window).Text4->clear();
    window->findChild<QAction*>("WriteTLMFile")->trigger();
    QCOMPARE(WidgetsOf(window).Text4->text(), QString("no input file"));
    WidgetsOf(window).Text4->clear();
    window->findChild<QAction*>("WriteAVRCSVFile")->trigger();
    QCOMPARE(WidgetsOf(window).Text4->text(), QString("no input file"));
}

void Form1LoadTest::exportsWriteBesideTheInput() {
    TestWindow window;
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    WidgetsOf(window).HScroll1->setValue(2);

    window->WriteCSVFile_Click();
    const QString csv = dir_.path() + "/pass.csv";
    QCOMPARE(WidgetsOf(window).Text4->text(), csv + " has been written");
    const std::string expectedCsv = testing::CsvBytes(window->State(), AllFieldColumns(), LocaleDecimalSeparator());
    QCOMPARE(ReadAll(csv).toStdString(), expectedCsv);

    window->WriteTLMFile_Click();
    const QString tlm = dir_.path() + "/pass.tlm";
    QCOMPARE(WidgetsOf(window).Text4->text(), tlm + " has been written");
    const QList<QByteArray> lines = ReadAll(tlm).split('\n');
    QCOMPARE(lines.size(), 51); // 50 lines, each ending CR LF
    QCOMPARE(lines[3], WidgetsOf(window).Label1->text().toLatin1() + "\r");
    // The report carries what the window shows: record 2, and field 34's unit.
    const QByteArray line8 = QByteArray("3v3 Current         : ") + GridOf(window).Text1[6]->text().toLatin1() + " mA\r";
    QCOMPARE(lines[5 + 6], line8);
    QVERIFY(lines[5 + 34].endsWith(" \xB5T\r"));

    // A SatNOGS input named .csv is never replaced by its own export.
    window.dialog->Select(Bytes(satnogs_));
    window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(window));
    const QByteArray input = ReadAll(satnogs_);
    window->WriteCSVFile_Click();
    QCOMPARE(WidgetsOf(window).Text4->text(), dir_.path() + "/obs-decoded.csv has been written");
    QCOMPARE(ReadAll(satnogs_), input);

    // The SatNOGS load appended its AVR records after the KISS ones: more AVR
    // records than STM32 records, and every one of them reaches the AVR CSV.
    QVERIFY(window->State().Count(FrameKind::Avr) > window->State().Count(FrameKind::Stm));
    window->findChild<QAction*>("WriteAVRCSVFile")->trigger();
    const QString avrCsv = dir_.path() + "/obs-avr.csv";
    QCOMPARE(WidgetsOf(window).Text4->text(), avrCsv + " has been written");
    QCOMPARE(ReadAll(avrCsv).toStdString(), testing::CsvBytes(window->State(), AvrFieldColumns(), LocaleDecimalSeparator()));
    QCOMPARE(ReadAll(avrCsv).count('\n'), window->State().Count(FrameKind::Avr) + 1);
}

void Form1LoadTest::failedExportAndUnreadableInputAreNamed() {
    TestWindow window;
    const QString missing = dir_.path() + "/no-such-folder/orbit.kss";
    window.dialog->Select(Bytes(missing));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    // Each message says once what failed, on which file and why; the tool tip holds it whole.
    QCOMPARE(WidgetsOf(window).Text4->toolTip(), "Could not read " + missing + ": no such file or directory");

    window->WriteCSVFile_Click();
    const QString status = WidgetsOf(window).Text4->toolTip();
    QCOMPARE(status, "Could not write " + dir_.path() + "/no-such-folder/orbit.csv: no such file or directory");
    QVERIFY(!WidgetsOf(window).Text4->text().contains("has been written"));
}

void Form1LoadTest::fullTableIsNamedOnTheStatusLine() {
    // The sample 40 times over holds more than 1000 records of each kind: in
    // a load of the sample, that log and a second copy of it, the tables fill
    // in the long log, and the report gives the drops of both long ones.
    const QByteArray sample = ReadAll(kiss_);
    QByteArray longLog;
    for (int i = 0; i < 40; ++i) longLog += sample;
    for (const char* name : {"long-pass-1.kss", "long-pass-2.kss"}) QVERIFY(WriteAll(dir_.filePath(name), longLog));
    struct DropCount : ReaderEvents {
        std::int64_t stm = 0, avr = 0;
        void FramesDropped(std::int64_t s, std::int64_t a) override { stm += s; avr += a; }
    } dropped;
    TelemetryState alone;
    for (const char* name : {"pass.kss", "long-pass-1.kss", "long-pass-2.kss"})
        ReadKissLog(alone, Bytes(dir_.filePath(name)), dropped);
    QVERIFY(dropped.stm > 0);

    TestWindow window;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "long-pass-2.kss" + Nul() + "pass.kss" + Nul() +
                          "long-pass-1.kss");
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), kTableCapacity);
    // The whole text is the tool tip; the line itself may shorten the path.
    QVERIFY(WidgetsOf(window).Text4->text().startsWith("a table was full (MAX_RECORDS 1000) from"));
    QCOMPARE(WidgetsOf(window).Text4->toolTip(),
             QString("a table was full (MAX_RECORDS 1000) from %1 on: %2 STM32 and %3 AVR frames were dropped")
                 .arg(dir_.filePath("long-pass-1.kss"))
                 .arg(dropped.stm)
                 .arg(dropped.avr));
}

void Form1LoadTest::dialogFiltersInQtNotation() {
    QCOMPARE(QtNameFilters(kKissDialogFilter),
             (QStringList{"Log Files (*.kss)", "Text Files (*.txt)", "All Files (*)"}));
    QCOMPARE(QtNameFilters(kSatnogsDialogFilter), (QStringList{"CSV Files (*.csv)", "All Files (*)"}));
    QCOMPARE(QtNameFilters("Logs|*.kss;*.*"), QStringList{"Logs (*.kss *)"});
}

void Form1LoadTest::selectionTextOfChosenFiles() {
    const DialogOutcome one = SelectionOutcome({"/data/pass 1/orbit.kss"});
    QCOMPARE(one.kind, DialogOutcome::Kind::Selected);
    QCOMPARE(one.selectionText, std::string("/data/pass 1/orbit.kss"));

    const DialogOutcome several = SelectionOutcome({"/data/b.kss", "/data/A.kss"});
    QCOMPARE(several.selectionText, "/data" + Nul() + "b.kss" + Nul() + "A.kss");
    QCOMPARE(SplitSelectionText(several.selectionText), (std::vector<std::string>{"/data/b.kss", "/data/A.kss"}));

    QCOMPARE(SelectionOutcome({}).kind, DialogOutcome::Kind::Cancelled);

    // 2048 characters fit; one more does not.
    const QString folder = "/" + QString(2048 - 1 - 2 * 6, 'f');
    QCOMPARE(SelectionOutcome({folder + "/a.kss", folder + "/b.kss"}).kind, DialogOutcome::Kind::Selected);
    QCOMPARE(SelectionOutcome({folder + "/a.kss", folder + "/bb.kss"}).kind, DialogOutcome::Kind::TooLarge);
    QCOMPARE(SelectionOutcome({"/" + QString(2047, 'x')}).kind, DialogOutcome::Kind::Selected);
    QCOMPARE(SelectionOutcome({"/" + QString(2048, 'x')}).kind, DialogOutcome::Kind::TooLarge);
}

void Form1LoadTest::infoWindowExistsOnceOnly() {
    const auto infoWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<InfoWindow*>(widget) && widget->isVisible()) ++count;
        return count;
    };
    TestWindow window;
    QAction* info = window->findChild<QAction*>("MnuInfo");
    info->trigger();
    QPointer<QWidget> first = InfoWindowShown();
    QVERIFY(first);
    info->trigger();
    QCOMPARE(InfoWindowShown(), first.data());
    QCOMPARE(infoWindows(), 1);
    QCOMPARE(first->windowTitle(), QString("Info"));
    QCOMPARE(first->size(), QSize(552, 353));
    QVERIFY(first->parent() == nullptr); // modeless, without an owner
    QCOMPARE(first->findChild<QLabel*>("Label2")->text(), QString("Version 0.2    (21 Jul 2020)"));
    QVERIFY(first->findChild<QLabel*>("Label11")->text().contains("WITHOUT WARRANTY"));
    QCOMPARE(first->findChild<QLabel*>("Image1")->pixmap().size(), QSize(208, 221));
    QVERIFY(first->findChild<QLabel*>("Label8")->font().bold());

    first->close(); // deleted on close
    QTRY_VERIFY(first.isNull());
    info->trigger();
    QVERIFY(InfoWindowShown());
    QCOMPARE(InfoWindowShown()->findChild<QLabel*>("Label2")->text(), QString("Version 0.2    (21 Jul 2020)"));
    QCOMPARE(infoWindows(), 1);
}

void Form1LoadTest::secondLoadDuringALoadIsRefused() {
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    const TelemetryState twice = ReadAlone({{OpenKind::Kiss, kiss_}, {OpenKind::Kiss, kiss_}});
    TestWindow window;
    QString statusSeen;
    bool loadingSeen = false;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "b.kss" + Nul() + "pass.kss");
    // Runs while the load runs: its end is handled after this.
    QMetaObject::invokeMethod(
        window.form.get(),
        [&] {
            loadingSeen = window->IsLoading();
            window->findChild<QAction*>("MnuOpenServerlog")->trigger();
            statusSeen = WidgetsOf(window).Text4->text();
        },
        Qt::QueuedConnection);
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));

    QVERIFY(loadingSeen);
    QCOMPARE(statusSeen, QString(kLoadRunningRefusal));
    QCOMPARE(window.dialog->kindsAsked.size(), std::size_t{1});
    QCOMPARE(window->State().Count(FrameKind::Stm), twice.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), twice.Count(FrameKind::Avr));
    QCOMPARE(WidgetsOf(window).List3->count(), 2);
}

// Runs `action` once, when the first file of a load has ended and field 1 is
// selected. The reading thread waits for the window there, so what the
// action asks for reaches the load before the next file begins.
static void AtFirstFileEnd(Form1* form, std::function<void()> action) {
    auto* once = new QObject(form);
    QObject::connect(GridOf(form).Option1[1], &QRadioButton::toggled, once, [once, action](bool on) {
        if (!on) return;
        delete once;
        action();
    });
}

void Form1LoadTest::exitDuringALoadStopsItAndCloses() {
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    const TelemetryState once = ReadAlone({{OpenKind::Kiss, kiss_}});
    TestWindow window;
    window->show();
    window->MnuInfo_Click();
    QPointer<QWidget> info = InfoWindowShown();
    QVERIFY(info);
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "b.kss" + Nul() + "pass.kss");
    bool stillOpenDuringLoad = false;
    AtFirstFileEnd(window.form.get(), [&] {
        window->MenuFileExit_Click();
        stillOpenDuringLoad = window->isVisible() && window->IsLoading();
    });
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(stillOpenDuringLoad); // the load is not cut off in the middle
    QVERIFY(!window->IsLoading()); // the reading thread is joined before
    QVERIFY(!window->isVisible());
    QVERIFY(!info || !info->isVisible());
    QCOMPARE(window->State().Count(FrameKind::Stm), once.Count(FrameKind::Stm)); // the second file was not read
}

void Form1LoadTest::closingTheWindowDuringALoadStopsItThenCloses() {
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    const TelemetryState once = ReadAlone({{OpenKind::Kiss, kiss_}});
    TestWindow window;
    window->show();
    bool stillOpenDuringLoad = false;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "b.kss" + Nul() + "pass.kss");
    AtFirstFileEnd(window.form.get(), [&] {
        window->close();
        stillOpenDuringLoad = window->isVisible() && window->IsLoading();
    });
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QVERIFY(stillOpenDuringLoad);
    QVERIFY(!window->IsLoading()); // the reading thread is joined before
    QVERIFY(!window->isVisible());
    QCOMPARE(window->State().Count(FrameKind::Stm), once.Count(FrameKind::Stm));
}

void Form1LoadTest::closingDuringASatnogsFileStopsAtItsNextHundredthLine() {
    // 350 frame lines and a final line feed: kept lines 350 (the empty piece)
    // down to 301 are decoded before the first pending-events point inside
    // the reader, at kept line 300.
    QByteArray text;
    QFile sample(SampleSatnogs());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    sample.readLine();
    const QByteArray frameLine = sample.readLine().trimmed(); // an STM32 frame
    QVERIFY(frameLine.contains(zelvora::testing::SignatureText(zelvora::FrameKind::Stm).c_str()));
    for (int i = 0; i < 350; ++i)
        text += QByteArray::number(100000 + i) + frameLine.mid(6) + "\n";
    const QString big = dir_.path() + "/big.csv";
    QFile out(big);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    out.close();

    TestWindow window;
    window->show();
    window.dialog->Select(Bytes(big));
    // The counter first shows a number at that point, where the reader
    // waits for the window: the close asked for there stops it at once.
    QStringList countersSeen;
    QObject::connect(WidgetsOf(window).Text2, &QLineEdit::textChanged, window.form.get(), [&](const QString& counter) {
        if (!counter.isEmpty() && countersSeen.isEmpty()) window->close();
        countersSeen << counter;
    });
    window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(window));
    // The summary's last count, then the point's.
    QCOMPARE(countersSeen.mid(0, 2), (QStringList{"350", "300"}));
    QVERIFY(!window->isVisible());
    QCOMPARE(window->State().Count(FrameKind::Stm), 49);
}

void Form1LoadTest::filesFromTheCommandLineLoadKissFirst() {
    const TelemetryState both = ReadAlone({{OpenKind::Kiss, kiss_}, {OpenKind::Satnogs, satnogs_}});
    const TelemetryState satnogsAlone = ReadAlone({{OpenKind::Satnogs, satnogs_}});
    // ".CSV" is a SatNOGS name as well.
    QVERIFY(CopyFile(satnogs_, dir_.path() + "/OBS.CSV"));
    TestWindow window;
    window->OpenFiles({dir_.path() + "/OBS.CSV", kiss_});
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->Session().FileListKind(), OpenKind::Satnogs);
    QCOMPARE(window->Session().CurrentInputPath(), Bytes(dir_.path() + "/OBS.CSV"));
    // The SatNOGS command emptied the STM32 table and appended its AVR records.
    QCOMPARE(window->State().Count(FrameKind::Stm), satnogsAlone.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), both.Count(FrameKind::Avr));
    QVERIFY(window.dialog->kindsAsked.empty());
}

void Form1LoadTest::droppedFilesLoadLikeTheCommandLine() {
    const TelemetryState kissAlone = ReadAlone({{OpenKind::Kiss, kiss_}});
    TestWindow window;
    const auto drop = [&window](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.form.get(), &enter);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.form.get(), &event);
    };
    drop({kiss_});
    // The load starts after the drop has been answered, and fills the list first.
    QTRY_COMPARE(WidgetsOf(window).List3->count(), 1);
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), kissAlone.Count(FrameKind::Stm));
    QCOMPARE(window->Session().CurrentInputPath(), Bytes(kiss_));

    // A drop while a load runs is refused; the running load goes on.
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    QString statusSeen;
    window.dialog->Select(Bytes(dir_.path()) + Nul() + "b.kss" + Nul() + "pass.kss");
    QMetaObject::invokeMethod(
        window.form.get(), [&] { drop({satnogs_}); statusSeen = WidgetsOf(window).Text4->text(); },
        Qt::QueuedConnection);
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(statusSeen, QString(kDropRefusal));
    QCoreApplication::processEvents();
    QCOMPARE(window->Session().FileListKind(), OpenKind::Kiss);
    QCOMPARE(window->State().Count(FrameKind::Stm), 2 * kissAlone.Count(FrameKind::Stm));
}

void Form1LoadTest::filesDroppedOnTheLogBoxesLoadToo() {
    // The log boxes are editable and would take a dropped file's name as
    // text; files dropped on them load like a drop anywhere else.
    const TelemetryState kissAlone = ReadAlone({{OpenKind::Kiss, kiss_}});
    QVERIFY(CopyFile(SampleKiss(), dir_.path() + "/b.kss"));
    TestWindow window;
    WidgetsOf(window).SSTab1->setCurrentIndex(2);
    const std::pair<QAbstractScrollArea*, QString> drops[] = {{LogOf(window).Text3, kiss_},
                                                              {LogOf(window).Text5, dir_.path() + "/b.kss"}};
    for (const auto& [box, path] : drops) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // Sent to the widget under the pointer: Qt hands a drag that widget
        // ignores on to its parents, and the drop to the one that took the drag.
        QWidget* target = box->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        const QListWidget* list = WidgetsOf(window).List3;
        QTRY_VERIFY(list->count() == 1 && list->item(0)->text() == path);
        QVERIFY(WaitForLoad(window));
        QCOMPARE(window->Session().CurrentInputPath(), Bytes(path));
        QCOMPARE(window->State().Count(FrameKind::Stm), kissAlone.Count(FrameKind::Stm));
    }
    QVERIFY(!LogOf(window).Text3->Text().contains("file:"));
    QVERIFY(LogOf(window).Text5->toPlainText().isEmpty());
}

void Form1LoadTest::hexDumpOfALargeLogArrivesWhole() {
    // 30,000 telemetry-sized frames without a signature: only the hex dump grows.
    QByteArray frame(1, char(0xC0));
    frame += char(0x00);
    frame += QByteArray(81, char(0x11));
    frame += char(0xC0);
    QByteArray log;
    const int frames = 30000;
    for (int i = 0; i < frames; ++i) log += frame;
    const QString path = dir_.path() + "/large.kss";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();

    TestWindow window;
    window.dialog->Select(Bytes(path));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    HexDumpView* text3 = LogOf(window).Text3;
    QCOMPARE(text3->LineCount(), frames);
    QCOMPARE(text3->Line(frames - 1), text3->Line(0));
    QVERIFY(text3->Line(0).endsWith(": 00 " + QString("11 ").repeated(81)));
    // The log holds its text in little more room than the text takes.
    QCOMPARE(text3->TextBytes(), std::size_t(frames) * std::size_t(text3->Line(0).size() + 1));
    QVERIFY(text3->MemoryBytes() <= text3->TextBytes() * 6 / 5);
}

void Form1LoadTest::clearButtonEmptiesOnlyTheHexDumpLog() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    const int records = window->State().Count(FrameKind::Stm);
    HexDumpView* text3 = LogOf(window).Text3;
    const QString dump = text3->Text();
    QVERIFY(text3->LineCount() > 0);

    // The button stands whole on the Hexdump tab, below both boxes.
    const Form1Widgets& w = WidgetsOf(window);
    w.SSTab1->setCurrentWidget(w.hexdumpPage);
    QPushButton* clear = LogOf(window).CommandClearHexDump;
    QVERIFY(clear && clear->parentWidget() == w.hexdumpPage);
    QVERIFY(clear->isVisible());
    QVERIFY(w.hexdumpPage->rect().contains(clear->geometry()));
    QVERIFY(clear->geometry().top() > LogOf(window).Text5->geometry().bottom());

    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(text3->LineCount(), qsizetype(0));
    QCOMPARE(text3->MemoryBytes(), std::size_t(0));
    QCOMPARE(window->State().Count(FrameKind::Stm), records); // the records and the grid stay
    QVERIFY(!GridOf(window).Text1[1]->text().isEmpty());

    // The next load appends to the emptied log as to a new one.
    window.dialog->Select(Bytes(kiss_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(text3->Text(), dump);
}

// Pixels of a text colour (darker than any background of the window) in `area`.
static int DarkPixels(const QImage& image, QRect area) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 80) ++found;
    return found;
}

void Form1LoadTest::windowPictureAfterLoadingTheSamples() {
    TestWindow window;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    window->OpenFiles({SampleKiss(), SampleSatnogs()});
    QVERIFY(WaitForLoad(window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);
    QApplication::processEvents();
    const QString picture = QStringLiteral(ZELVORA_BUILD_DIR) + "/window.png";
    QVERIFY(window->grab().save(picture));

    // What a person sees in the saved picture: the whole window, the values
    // of the grid, and the beacon text in its blue.
    const QImage saved = QImage(picture).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved.size(), window->size());
    const auto areaOf = [&](const QWidget* widget) {
        return QRect(widget->mapTo(window.form.get(), QPoint(0, 0)), widget->size());
    };
    // Every value box holds a value here; a single digit makes some 8 dark pixels.
    for (int field = 0; field < kFieldCount; ++field) {
        QLineEdit* box = GridOf(window).Text1[static_cast<std::size_t>(field)];
        QVERIFY2(!box->text().isEmpty(), qPrintable(QString::number(field)));
        QVERIFY2(DarkPixels(saved, areaOf(box)) >= 5, qPrintable(QStringLiteral("field %1 shows no text").arg(field)));
    }
    const QLabel* beacon = WidgetsOf(window).Label1;
    QVERIFY(!beacon->text().isEmpty());
    const QColor beaconBlue = beacon->palette().color(QPalette::WindowText);
    int blue = 0;
    const QRect beaconArea = areaOf(beacon);
    for (int y = beaconArea.top(); y <= beaconArea.bottom(); ++y)
        for (int x = beaconArea.left(); x <= beaconArea.right(); ++x)
            if (saved.pixelColor(x, y) == beaconBlue) ++blue;
    QVERIFY2(blue > 10, "the beacon text is not in the picture");
}

QTEST_MAIN(Form1LoadTest)
#include "form1_load_test.moc"
