// The record limit in the window: read from conf.ini at start, asked for by
// the Record menu and written back there, applied to the next load, named by
// the status line when a table fills; the record view works past 1000.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "core/conf_ini.h"
#include "window_reader_events.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

class Form1RecordLimitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void limitFromSettingsAskedSavedAndApplied();
    void cancelledQuestionChangesNothing();
    void unwritableSettingsStillSetTheLimit();

private:
    QTemporaryDir dir_;
    QString longLog_; // the sample 40 times over: 1120 STM32 records
    int longLogRecords_ = 0;
};

void Form1RecordLimitTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const QByteArray sample = ReadAll(SampleKiss());
    QVERIFY(!sample.isEmpty());
    longLog_ = dir_.filePath("long-pass.kss");
    QByteArray log;
    for (int i = 0; i < 40; ++i) log += sample;
    QVERIFY(WriteAll(longLog_, log));
    TelemetryState alone;
    alone.SetMaxRecords(0);
    ReaderEvents quiet;
    ReadKissLog(alone, Bytes(longLog_), quiet);
    longLogRecords_ = alone.Count(FrameKind::Stm);
    QVERIFY(longLogRecords_ > 1001);
}

void Form1RecordLimitTest::limitFromSettingsAskedSavedAndApplied() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString conf = program.filePath("conf.ini");
    QVERIFY(WriteAll(conf, "SCREENSHOT=NO\r\nmax_records = 5\r\nLAST_FOLDER=/x\r\n"));
    {
        TestWindow window(program.path());
        QCOMPARE(window->State().MaxRecords(), 5);
        window.dialog->Select(Bytes(longLog_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        QCOMPARE(window->State().Count(FrameKind::Stm), 5);
        QVERIFY(WidgetsOf(window).Text4->toolTip().startsWith("a table was full (MAX_RECORDS 5) from " + longLog_ + " on: "));

        // The question starts at the limit in force; the answer is kept and saved.
        window.messages->nextNumber = 0;
        WidgetsOf(window).MnuRecordLimit->trigger();
        QCOMPARE(window.messages->messages.back(),
                 QString("Record Limit: Records per table (MAX_RECORDS, 0 for no limit): [5]"));
        QCOMPARE(window->State().MaxRecords(), 0);
        // Only its own line changes; the load before wrote the folder.
        QCOMPARE(ReadAll(conf), "SCREENSHOT=NO\r\nMAX_RECORDS=0\r\nLAST_FOLDER=" + QFile::encodeName(dir_.path()) + "\r\n");
        QVERIFY(WidgetsOf(window).Text4->toolTip().startsWith("MAX_RECORDS no limit (saved in "));

        // The next load takes every record; the record view reaches the last one.
        window.dialog->Select(Bytes(longLog_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        QCOMPARE(window->State().Count(FrameKind::Stm), longLogRecords_);
        QCOMPARE(WidgetsOf(window).Text4->text(), longLog_);
        QCOMPARE(WidgetsOf(window).HScroll1->maximum(), longLogRecords_);
        WidgetsOf(window).MnuRecordLast->trigger();
        const QString last = QString::number(longLogRecords_);
        QCOMPARE(WidgetsOf(window).Text2->text(), "#" + last + " / " + last);
        QCOMPARE(WidgetsOf(window).Label6->text(),
                 QString::fromLatin1(window->State().Record(FrameKind::Stm, longLogRecords_).rxTime.c_str()));

        // 1001 takes exactly one record more than the default.
        window.messages->nextNumber = 1001;
        WidgetsOf(window).MnuRecordLimit->trigger();
        window.dialog->Select(Bytes(longLog_));
        window->MenuFileOpen_Click();
        QVERIFY(WaitForLoad(window));
        QCOMPARE(window->State().Count(FrameKind::Stm), 1001);
        QVERIFY(WidgetsOf(window).Text4->toolTip().startsWith("a table was full (MAX_RECORDS 1001) from " + longLog_ + " on: "));
    }
    // The next run starts with the saved limit.
    TestWindow next(program.path());
    QCOMPARE(next->State().MaxRecords(), 1001);
}

void Form1RecordLimitTest::cancelledQuestionChangesNothing() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString conf = program.filePath("conf.ini");
    QVERIFY(WriteAll(conf, "IMAGE_PATH=/a/\n"));
    TestWindow window(program.path());
    QCOMPARE(window->State().MaxRecords(), kTableCapacity);
    WidgetsOf(window).MnuRecordLimit->trigger(); // no answer: cancelled
    QCOMPARE(window.messages->messages.size(), 1);
    QCOMPARE(window->State().MaxRecords(), kTableCapacity);
    QCOMPARE(ReadAll(conf), QByteArray("IMAGE_PATH=/a/\n"));
    window.dialog->Select(Bytes(longLog_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), kTableCapacity);
}

void Form1RecordLimitTest::unwritableSettingsStillSetTheLimit() {
    // The program folder and the configuration folder below a regular file:
    // conf.ini can be written in neither.
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath("file"), "x"));
    TestWindow window(dir.filePath("file"), dir.filePath("file"));
    window.messages->nextNumber = 1;
    WidgetsOf(window).MnuRecordLimit->trigger();
    QCOMPARE(window->State().MaxRecords(), 1);
    QVERIFY(WidgetsOf(window).Text4->toolTip().contains("not saved"));
    window.dialog->Select(Bytes(longLog_));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    QCOMPARE(window->State().Count(FrameKind::Stm), 1);
}

QTEST_MAIN(Form1RecordLimitTest)
#include "form1_record_limit_test.moc"
